// Attack and geometry tables that do not depend on the position: built once
// by buildTables at start-up, read-only afterwards.
#pragma once

#include "board/types.h"

namespace vantrel {

extern Bitboard oneBit[65];  // oneBit[64] is empty so a drop's DROP_MARK adds no square
extern Bitboard pawnAttackTable[2][64];
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard orthoNeighbours[64];
extern Bitboard diagNeighbours[64];
extern Bitboard fileAttacks[64][256];
extern Bitboard rankAttacks[64][256];
extern Bitboard diagAttacksA1H8[64][256];
extern Bitboard diagAttacksA8H1[64][256];
extern Bitboard rayTo[64][64];
extern Bitboard beyond[64][64];
extern std::int32_t lineKind[64][64];
extern Bitboard kingZone[64][2];
// The same zones as byte lanes, -1 on zone squares, for the four files from
// kingZoneFirstFile(s) on (0 beyond the h-file): two files of counts at a time.
extern std::int8_t kingZoneLanes[64][2][32];
constexpr int kingZoneFirstFile(Square s) { return fileOf(s) > 0 ? fileOf(s) - 1 : 0; }

// The bit of each square in the plain board and in the three rotated ones,
// so that placing a piece costs no index arithmetic.
struct SquareBits {
    Bitboard normal, r90, a1h8, a8h1;
};
extern SquareBits squareBits[64];

// Fixed packings of the diagonals into the rotated occupancy boards.
extern const std::int32_t diagIndexA8H1[64];
extern const std::int32_t diagIndexA1H8[64];
extern const std::int32_t diagShiftA8H1[64];
extern const std::int32_t diagShiftA1H8[64];

void buildTables();

}  // namespace vantrel
