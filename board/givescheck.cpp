/*
 * Decides whether a move gives check from tables and occupancy alone. checkSquaresOf runs once per
 * position, and its result holds only until the board changes. judgeCheck first sets aside what it
 * cannot model, then tests for a discovered check, then for a direct one from the landing square.
 */
#include "board/givescheck.h"

#include "board/attacks.h"

namespace vantrel {

CheckSquares checkSquaresOf(const Board& b) {
    const Color m = b.sideToMove, o = otherColor(m);
    const Square k = b.kingSquare[o];
    CheckSquares c{};
    c.king = k;
    c.exact = b.attackCount[m][k] == 0;
    // Both colours are the mover's: its own pieces masking its own sliders.
    c.discoverers = loneBlockers(b, k, m, m);
    return c;
}

CheckVerdict judgeCheck(const Board& b, const CheckSquares& c, Move m) {
    if (!c.exact) return CheckVerdict::NEEDS_MAKE;
    const int from = moveFrom(m), to = moveTo(m);
    const int piece = movePiece(m);
    if (piece == KING && (to == from + 16 || to == from - 16)) return CheckVerdict::NEEDS_MAKE;
    // En passant also empties a third square, which the occupancy below ignores.
    if (piece == PAWN && from != DROP_MARK && to == b.epSquare) return CheckVerdict::NEEDS_MAKE;
    const Square k = c.king;
    // A piece that leaves a line it alone blocked uncovers the slider behind it.
    if ((c.discoverers & oneBit[from]) && !((rayTo[k][from] | beyond[k][from]) & oneBit[to]))
        return CheckVerdict::CHECK;
    // A promoting pawn checks as its new piece.
    const int lands = movePromotion(m) != 0 ? movePromotion(m) : piece;
    const Bitboard king = oneBit[k];
    switch (lands) {
    case PAWN: return pawnAttacks(b.sideToMove, to) & king ? CheckVerdict::CHECK : CheckVerdict::NO_CHECK;
    case KNIGHT: return knightAttacks[to] & king ? CheckVerdict::CHECK : CheckVerdict::NO_CHECK;
    case KING: return kingAttacks[to] & king ? CheckVerdict::CHECK : CheckVerdict::NO_CHECK;
    default: break;
    }
    const int line = lineKind[to][k];
    if (line == 0 || (lands != QUEEN && lands != line)) return CheckVerdict::NO_CHECK;
    // The squares between, with the mover gone from its square and standing on its new one.
    const Bitboard occupiedAfter = (allOccupied(b) & ~oneBit[from]) | oneBit[to];
    // With the enemy king on e1, e7-e8 promoting to a queen checks down the file only because e7
    // counts as vacated.
    const Bitboard between = rayTo[k][to] & ~oneBit[to];
    return between & occupiedAfter ? CheckVerdict::NO_CHECK : CheckVerdict::CHECK;
}

}  // namespace vantrel
