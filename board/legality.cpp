#include "board/legality.h"

#include "board/attacks.h"

namespace vantrel {

KingSafety kingSafetyOf(const Board& b) {
    const Color m = b.sideToMove, o = otherColor(m);
    const Square k = b.kingSquare[m];
    KingSafety s{};
    s.king = k;
    const Bitboard checkers = b.occupied[o] & attackersOf(b, k);
    s.checkerCount = popCount(checkers);
    // attackersOf leaves kings out; a count that differs has another source.
    s.exact = s.checkerCount == b.attackCount[o][k];
    s.checkMask = ~Bitboard(0);
    if (s.checkerCount == 1) {
        const Square c = lowestSquare(checkers);
        s.checkMask = rayTo[k][c];
        s.dropBlocks = rayTo[k][c] & ~oneBit[c];
    }
    // attackCount stops a slider's ray at the king, so the square behind the
    // king on the checker's line looks safe until the king has left.
    for (Bitboard sliders = checkers & ~b.pieceBits[PAWN] & ~b.pieceBits[KNIGHT]; sliders;)
        s.behindKing |= beyond[popLowest(sliders)][k];

    // Enemy sliders on an open board line with the king pin the one piece between.
    s.pinned = loneBlockers(b, k, o, m);
    return s;
}

}  // namespace vantrel
