// Quiet-move history and the preferred target squares it drives. The quiet
// generator reads preferredTargets to order its output; the search updates
// them through recordHistory and ageHistory; a new game resets them.
#pragma once

#include "board/types.h"

namespace vantrel {

inline constexpr Bitboard CENTRE_SQUARES =
    (1ULL << 26) | (1ULL << 27) | (1ULL << 28) | (1ULL << 29) |  // d3-d6
    (1ULL << 34) | (1ULL << 35) | (1ULL << 36) | (1ULL << 37);   // e3-e6

struct MoveHistory {
    // [to][piece][colour][0 board move, 1 drop]
    std::uint64_t historyCount[64][7][2][2];
    // [piece][colour][0 board move, 1 drop]
    Bitboard preferredTargets[7][2][2];
};
// The main search worker's; the quiet generator orders by it.
extern MoveHistory& moveHistoryTables;

void resetHistory();
// A quiet move or drop of the mover was best at a node of this depth.
void recordHistory(MoveHistory& h, Color mover, Move move, int depth);
void ageHistory();

}  // namespace vantrel
