// Setting and clearing one piece in the occupancy sets: the colour's set,
// the type's set and the three rotated boards. Make and unmake change pieces
// through these; the evasion generator lifts a piece for a moment with them.
#pragma once

#include "board/tables.h"

namespace vantrel {

inline void setSquareBits(Board& b, Color c, PieceType t, Square s) {
    b.occupied[c] |= oneBit[s];
    b.pieceBits[t] |= oneBit[s];
    b.occupiedR90 |= 1ULL << (rankOf(s) * 8 + fileOf(s));
    b.occupiedA1H8 |= 1ULL << diagIndexA1H8[s];
    b.occupiedA8H1 |= 1ULL << diagIndexA8H1[s];
}

// Only for a square whose bits are set.
inline void clearSquareBits(Board& b, Color c, PieceType t, Square s) {
    b.occupied[c] ^= oneBit[s];
    b.pieceBits[t] ^= oneBit[s];
    b.occupiedR90 ^= 1ULL << (rankOf(s) * 8 + fileOf(s));
    b.occupiedA1H8 ^= 1ULL << diagIndexA1H8[s];
    b.occupiedA8H1 ^= 1ULL << diagIndexA8H1[s];
}

}  // namespace vantrel
