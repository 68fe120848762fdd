/*
 * Answers attack questions by intersecting lookup tables with the board's occupancy sets, changing
 * nothing on the board. attackersOf looks outward from the target square, and checkIsUnblockable
 * keeps only the enemy part of its result. raysThrough sends each kind of line to raysAlong with
 * the sliders that move on it.
 */
#include "board/attacks.h"

namespace vantrel {

Bitboard loneBlockers(const Board& b, Square k, Color sliders, Color blockers) {
    const Bitboard all = allOccupied(b), theirs = b.occupied[sliders];
    const Bitboard straight = theirs & (b.pieceBits[ROOK] | b.pieceBits[QUEEN]) & (fileAttacks[k][0] | rankAttacks[k][0]);
    const Bitboard diagonal =
        theirs & (b.pieceBits[BISHOP] | b.pieceBits[QUEEN]) & (diagAttacksA1H8[k][0] | diagAttacksA8H1[k][0]);
    Bitboard found = 0;
    for (Bitboard snipers = straight | diagonal; snipers;) {
        const Square p = popLowest(snipers);
        const Bitboard between = rayTo[k][p] & ~oneBit[p] & all;
        // Pieces of both colours count: with the king on e1 and a rook on e8, a piece on e2 is
        // found, but another on e5 leaves neither alone.
        if (between && !(between & (between - 1))) found |= between & b.occupied[blockers];
    }
    return found;
}

Bitboard attackersOf(const Board& b, Square s) {
    const Bitboard* p = b.pieceBits;
    // Pawn attacks are looked up in reverse: a black pawn on e4 would hit d3 and f3, exactly where
    // white pawns attack e4.
    return (knightAttacks[s] & p[KNIGHT]) |
           (pawnAttackTable[BLACK][s] & p[PAWN] & b.occupied[WHITE]) |
           (pawnAttackTable[WHITE][s] & p[PAWN] & b.occupied[BLACK]) |
           (pieceAttacks(b, BISHOP, s) & (p[BISHOP] | p[QUEEN])) |
           (pieceAttacks(b, ROOK, s) & (p[ROOK] | p[QUEEN]));
}

namespace {

using LineLookup = Bitboard (*)(const Board&, Square);

// Sliders of c that see s along one line, each continued past s to the next
// occupied square or the edge.
Bitboard raysAlong(const Board& b, Square s, LineLookup line, Bitboard sliders) {
    Bitboard result = 0;
    Bitboard seeing = line(b, s) & sliders;
    while (seeing) {
        Square g = popLowest(seeing);
        result |= line(b, g) & beyond[g][s];
    }
    return result;
}

}  // namespace

Bitboard raysThrough(const Board& b, Color c, Square s) {
    // An occupied square stops every ray, so a caller asking about a piece's square must first
    // clear its bits.
    if (allOccupied(b) & oneBit[s]) return 0;
    Bitboard own = b.occupied[c];
    Bitboard straight = own & (b.pieceBits[ROOK] | b.pieceBits[QUEEN]);
    Bitboard diagonal = own & (b.pieceBits[BISHOP] | b.pieceBits[QUEEN]);
    return raysAlong(b, s, fileLine, straight) | raysAlong(b, s, rankLine, straight) |
           raysAlong(b, s, diagLineA8H1, diagonal) | raysAlong(b, s, diagLineA1H8, diagonal);
}

int checkIsUnblockable(const Board& b) {
    Color m = b.sideToMove;
    Square k = b.kingSquare[m];
    Bitboard checkers = b.occupied[otherColor(m)] & attackersOf(b, k);
    if (popCount(checkers) >= 2) return 1;
    // A knight or adjacent checker leaves no square between to drop on.
    return (checkers & (knightAttacks[k] | kingAttacks[k])) != 0;
}

}  // namespace vantrel
