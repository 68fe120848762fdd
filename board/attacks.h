// Read-only questions about a Board: attack sets, attackers of a square,
// slider rays through a square, check tests.
#pragma once

#include "board/tables.h"

namespace vantrel {

inline Bitboard allOccupied(const Board& b) { return b.occupied[0] | b.occupied[1]; }

inline Bitboard fileLine(const Board& b, Square s) {
    return fileAttacks[s][(allOccupied(b) >> (8 * fileOf(s))) & 0xFF];
}
inline Bitboard rankLine(const Board& b, Square s) {
    return rankAttacks[s][(b.occupiedR90 >> (8 * rankOf(s))) & 0xFF];
}
inline Bitboard diagLineA1H8(const Board& b, Square s) {
    return diagAttacksA1H8[s][(b.occupiedA1H8 >> diagShiftA1H8[s]) & 0xFF];
}
inline Bitboard diagLineA8H1(const Board& b, Square s) {
    return diagAttacksA8H1[s][(b.occupiedA8H1 >> diagShiftA8H1[s]) & 0xFF];
}

// t in 2..6; pawns use pawnAttacks.
inline Bitboard pieceAttacks(const Board& b, PieceType t, Square s) {
    switch (t) {
    case ROOK: return fileLine(b, s) | rankLine(b, s);
    case KNIGHT: return knightAttacks[s];
    case BISHOP: return diagLineA1H8(b, s) | diagLineA8H1(b, s);
    case QUEEN: return fileLine(b, s) | rankLine(b, s) | diagLineA1H8(b, s) | diagLineA8H1(b, s);
    case KING: return kingAttacks[s];
    default: return 0;
    }
}

inline Bitboard pawnAttacks(Color c, Square s) { return pawnAttackTable[c][s]; }

// Attack set of any piece, pawns included.
inline Bitboard attacksOf(const Board& b, Color c, PieceType t, Square s) {
    return t == PAWN ? pawnAttackTable[c][s] : pieceAttacks(b, t, s);
}

inline Bitboard contactSquares(PieceType t, Square s) {
    switch (t) {
    case ROOK: return orthoNeighbours[s];
    case KNIGHT: return knightAttacks[s];
    case BISHOP: return diagNeighbours[s];
    case QUEEN: return kingAttacks[s];
    default: return 0;
    }
}

// Pawns, knights, bishops, rooks and queens of both colours attacking s; never kings.
Bitboard attackersOf(const Board& b, Square s);

// Pieces of colour `blockers` that stand alone between square k and a slider
// of colour `sliders` on a line with it: pinned pieces, or pieces whose move
// uncovers a check.
Bitboard loneBlockers(const Board& b, Square k, Color sliders, Color blockers);

// Squares beyond the empty square s that c's sliders reach through it.
Bitboard raysThrough(const Board& b, Color c, Square s);

inline int inCheck(const Board& b, Color c) { return b.attackCount[otherColor(c)][b.kingSquare[c]]; }

// 1 for the side to move when no drop could ever block its check.
int checkIsUnblockable(const Board& b);

}  // namespace vantrel
