#include "position/exchange.h"

#include <algorithm>
#include <initializer_list>

#include "board/attacks.h"
#include "board/movesort.h"
#include "position/params.h"

namespace vantrel {

namespace {

// Every piece on the board attacks the square at most once in an exchange,
// so 64 captures bound the sequence.
constexpr int MAX_EXCHANGE = 65;

// The slider standing behind s on its line to `to`, now uncovered; the
// board itself is never changed, so lineKind and beyond give the line.
Bitboard uncoveredBehind(const Board& b, Square s, Square to) {
    const PieceType k = lineKind[s][to];
    if (k == 0) return 0;
    return pieceAttacks(b, k, s) & beyond[to][s] & (b.pieceBits[k] | b.pieceBits[QUEEN]);
}

}  // namespace

int staticExchange(const Board& b, Color side, Move move) {
    const int* value = evalParams.pieceValues;
    const Square from = moveFrom(move), to = moveTo(move);
    int gains[MAX_EXCHANGE];
    gains[0] = value[b.pieceOn[to]];
    int victim = value[b.pieceOn[from]];
    int sign = -1;
    Color colour = side;

    // Kings never take part: a capture defended only by the king counts as undefended.
    // A piece nothing of the other side attacks, not even through the
    // capturer, is simply won; the count says so without any lookup.
    const Bitboard behind = uncoveredBehind(b, from, to);
    if (b.attackCount[otherColor(side)][to] == 0 && !(behind & b.occupied[otherColor(side)])) return gains[0];
    Bitboard attackers = (attackersOf(b, to) & ~oneBit[from]) | behind;

    int n = 1;
    for (;;) {
        colour = otherColor(colour);
        Bitboard next = 0;
        for (PieceType t : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN}) {
            next = attackers & b.pieceBits[t] & b.occupied[colour];
            if (next) break;
        }
        if (!next) break;
        const Square s = lowestSquare(next);
        gains[n] = gains[n - 1] + sign * victim;
        ++n;
        sign = -sign;
        victim = value[b.pieceOn[s]];
        attackers &= ~oneBit[s];
        attackers |= uncoveredBehind(b, s, to);
    }

    // Each side may stop capturing when going on would leave it worse off.
    for (int j = n - 1; j >= 1; --j)
        gains[j - 1] = (j & 1) ? std::min(gains[j - 1], gains[j]) : std::max(gains[j - 1], gains[j]);
    return gains[0];
}

Move* orderCaptures(Board& b, Move* list) {
    int scores[MOVE_LIST_CAPACITY];
    int n = 0;
    for (; isMove(list[n]); ++n) {
        const Move mv = list[n];
        // En passant and plain promotions land on an empty square; they are
        // given a knight's worth so they count as winning.
        scores[n] = b.pieceOn[moveTo(mv)] != 0 ? staticExchange(b, b.sideToMove, mv)
                                               : evalParams.pieceValues[KNIGHT];
    }

    // A stable sort keeps the generator's order among equal scores.
    sortByScoreDescending(list, scores, n);

    b.bestCaptureGain[b.ply] = n == 0 ? 0 : std::max(0, scores[0]);
    int winning = 0;
    while (winning < n && scores[winning] >= GOOD_CAPTURE) ++winning;
    return list + winning;
}

}  // namespace vantrel
