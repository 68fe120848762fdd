#include "position/eval.h"

#include <algorithm>
#include <cstdio>

#include "board/enginestate.h"
#include "board/tables.h"
#include "position/legal.h"
#include "position/params.h"

namespace vantrel {

namespace {

// Files c to g: squares c1 .. g8.
constexpr Square CONTROL_FIRST = 16, CONTROL_LAST = 55;

// White's view without the bughouse term, the part the breakdown can show.
struct EvalTerms {
    int material, placement, control, whiteKing, blackKing;
};

EvalTerms evalTerms(const Board& b) {
    return {b.material, b.placement, boardControl(b),
            -kingDanger(b, WHITE) * holdingsPressure(b, BLACK),
            kingDanger(b, BLACK) * holdingsPressure(b, WHITE)};
}

}  // namespace

int boardControl(const Board& b) {
    int balance = 0;
    for (Square s = CONTROL_FIRST; s <= CONTROL_LAST; ++s)
        balance += b.attackCount[WHITE][s] - b.attackCount[BLACK][s];
    return evalParams.bcfactor * balance;
}

int holdingsPressure(const Board& b, Color holder) {
    int value = 0;
    for (PieceType t = PAWN; t <= KING; ++t) value += b.holdings[holder][t] * evalParams.pieceValues[t];
    return std::min(12, value / 80 + 2);
}

int kingDanger(const Board& b, Color king) {
    const Color other = otherColor(king);
    const Square k = b.kingSquare[king];
    const int kingPlace = placementTable[king][KING][k];
    int total = 0, defence = 0;
    // The running total feeds on itself (total / 4 per square), so an
    // exposed zone costs more than the sum of its squares, and the squares
    // must come in ascending order.
    for (Bitboard zone = kingZone[k][king]; zone;) {
        const Square s = popLowest(zone);
        const int mine = b.attackCount[king][s], theirs = b.attackCount[other][s];
        const int d = theirs - mine;
        const bool empty = b.pieceOn[s] == EMPTY;
        if (d >= 0) total += total / 4 + d + (empty ? 2 : 1);
        // A square defended once more than attacked is still a weakness when
        // the king would stand clearly worse there.
        else if (d == -1 && empty && placementTable[king][KING][s] + 10 < kingPlace) total += total / 4 + 1;
        // Squares only our side covers, more than once, cannot take a drop.
        if (theirs == 0 && mine > 1 && empty) defence += mine;
    }
    return total > defence ? evalParams.nkfactor * (total - defence) : 0;
}

int bughouseHoldingsBonus(const Board& b) {
    // A sitting or released partner changes what will arrive, so the lack of
    // a kind in hand says nothing then.
    if (gameState.crazyhouseMode || partnerState.partnerSitting || partnerState.partnerSaidGo) return 0;
    int bonus = 0;
    for (PieceType t : {ROOK, KNIGHT, PAWN}) {
        if (b.holdings[BLACK][t] == 0) bonus += evalParams.pieceValues[t];
        if (b.holdings[WHITE][t] == 0) bonus -= evalParams.pieceValues[t];
    }
    return bonus;
}

int eval(const Board& b) {
    const EvalTerms t = evalTerms(b);
    const int white =
        t.control + t.material + t.placement + t.whiteKing + t.blackKing + bughouseHoldingsBonus(b);
    return b.sideToMove == WHITE ? white : -white;
}

void evalBreakdown(Board& b, char* text, std::size_t size) {
    if (size == 0) return;
    if (isCheckmate(b)) {
        std::snprintf(text, size, "#");
        return;
    }
    EvalTerms t = evalTerms(b);
    if (b.engineColor == BLACK) t = {-t.material, -t.placement, -t.control, -t.whiteKing, -t.blackKing};
    std::snprintf(text, size, "(M: %+i D: %+i C: %+i KW: %+i KB: %+i )", t.material, t.placement, t.control,
                  t.whiteKing, t.blackKing);
}

}  // namespace vantrel
