#include "position/legal.h"

#include <cassert>

#include "board/attacks.h"
#include "board/enginestate.h"
#include "board/legality.h"
#include "board/movegen.h"
#include "position/exchange.h"

namespace vantrel {

namespace {

// Candidates are collected here rather than on the stack: the area is large
// and nothing that legalMoves calls comes back into it.
Move candidates[MOVE_LIST_CAPACITY];
// The answer list of isLegalMove and isCheckmate, which only need it briefly.
Move probeList[MOVE_LIST_CAPACITY];

}  // namespace

bool leavesKingSafe(Board& b, const KingSafety& safety, Move m) {
    switch (judgeMove(b, safety, m)) {
    case Verdict::LEGAL: return true;
    case Verdict::ILLEGAL: return false;
    case Verdict::NEEDS_MAKE: break;
    }
    const Color mover = b.sideToMove;
    make(b, m);
    const bool safe = inCheck(b, mover) == 0;
    unmake(b);
    return safe;
}

int legalMoves(Board& b, Move* out) {
    // Each candidate is made, and make writes the entries one ply above.
    assert(b.ply < MAX_PLIES - 1);
    const int nc = generateCaptures(b, candidates);
    orderCaptures(b, candidates);
    const int nq = generateQuietMoves(b, candidates + nc);
    const int nu = generateUnderPromotions(b, candidates + nc + nq);
    const int total = nc + nq + nu;
    if (total == 0) return 0;

    // The same answer as making each candidate and asking whether the
    // mover's king is attacked; most are decided without the make.
    const KingSafety safety = kingSafetyOf(b);
    int n = 0;
    for (int i = 0; i < total; ++i) {
        const Move m = candidates[i];
        // Only a position whose turn was handed over by a command ("white",
        // "black") can offer the king itself; taking it would leave a side
        // without one.
        if (b.pieceOn[moveTo(m)] == KING) continue;
        if (leavesKingSafe(b, safety, m)) out[n++] = m;
    }
    return n;
}

int isLegalMove(Board& b, Move mv) {
    if (mv >= MOVE_END) return 0;
    const int n = legalMoves(b, probeList);
    for (int i = 0; i < n; ++i)
        if (probeList[i] == mv) return 1;
    return 0;
}

// In bughouse the partner may still send the piece that blocks the check, so
// only a check that no drop could stop is mate there.
int isCheckmate(Board& b) {
    if (inCheck(b, b.sideToMove) == 0) return 0;
    if (legalMoves(b, probeList) != 0) return 0;
    return checkIsUnblockable(b) || gameState.crazyhouseMode ? 1 : 0;
}

}  // namespace vantrel
