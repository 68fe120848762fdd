// Setting and clearing one piece in the occupancy sets: the colour's set,
// the type's set and the three rotated boards. Make and unmake change pieces
// through these; the evasion generator lifts a piece for a moment with them.
#pragma once

#include "board/tables.h"

namespace vantrel {

inline void setSquareBits(Board& b, Color c, PieceType t, Square s) {
    const SquareBits& bits = squareBits[s];
    b.occupied[c] |= bits.normal;
    b.pieceBits[t] |= bits.normal;
    b.occupiedR90 |= bits.r90;
    b.occupiedA1H8 |= bits.a1h8;
    b.occupiedA8H1 |= bits.a8h1;
}

// Only for a square whose bits are set.
inline void clearSquareBits(Board& b, Color c, PieceType t, Square s) {
    const SquareBits& bits = squareBits[s];
    b.occupied[c] ^= bits.normal;
    b.pieceBits[t] ^= bits.normal;
    b.occupiedR90 ^= bits.r90;
    b.occupiedA1H8 ^= bits.a1h8;
    b.occupiedA8H1 ^= bits.a8h1;
}

}  // namespace vantrel
