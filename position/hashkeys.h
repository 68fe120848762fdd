// The 64-bit position key: key tables drawn from a fixed seed, the starting
// key, and the XOR toggles through which make and the holding set-up change it.
#pragma once

#include "board/types.h"

namespace vantrel {

inline constexpr std::uint32_t ZOBRIST_SEED = 80180;

struct HashKeyTables {
    std::uint64_t pieceKeys[2][7][64];
    std::uint64_t holdingKeys[2][7][MAX_HOLDING + 1];
    std::uint64_t epKeys[66];
    std::uint64_t castleKeys[2][2];  // [colour][0 queen side, 1 king side]
};
extern HashKeyTables hashKeyTables;

// Fills the key tables and forms the starting key from scratch.
void buildHashKeys(Board& b);

inline void togglePieceKey(Board& b, Color c, PieceType t, Square s) {
    b.hashKey ^= hashKeyTables.pieceKeys[c][t][s];
}
inline void holdingKeyUp(Board& b, Color c, PieceType t) {
    b.hashKey ^= hashKeyTables.holdingKeys[c][t][b.holdings[c][t]];
}
inline void holdingKeyDown(Board& b, Color c, PieceType t) {
    b.hashKey ^= hashKeyTables.holdingKeys[c][t][b.holdings[c][t] + 1];
}
inline void toggleCastleKey(Board& b, Color c, int side) { b.hashKey ^= hashKeyTables.castleKeys[c][side]; }
inline void toggleEpKey(Board& b, int sq) { b.hashKey ^= hashKeyTables.epKeys[sq]; }

// The key a position would get if formed from scratch, as make keeps it (used by checks).
std::uint64_t keyFromScratch(const Board& b);

}  // namespace vantrel
