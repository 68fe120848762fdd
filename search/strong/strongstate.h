// What the strong style's search writes as it goes, one copy per search
// worker: the ordering memory of a game (histories, killers, counter moves)
// and the per-height scratch of one search (move scores, keys, null moves).
#pragma once

#include <cstdint>

#include "board/types.h"

namespace vantrel::strong {

// Ordering memory of one game: cleared at a new game, halved after each move.
// Continuation histories beside it (how a quiet move fared after the moves one
// and two plies before, added to its history in the ordering and the
// reductions) were tried: 206-6-188 in 400 games of self-play at 0:10,
// 52.2% +- 4.9 (+16 Elo, 95%: -18 to +50), not shown to help; together with
// the exchange test for check extensions noted in strongsearch.cpp, 212-12-176,
// 54.5% +- 4.8 (+31 Elo, 95%: -2 to +65), not shown either. They stay out.
struct StrongHistory {
    int history[2][7][64][2];       // [colour][piece][to][drop]
    Move killers[MAX_HEIGHT][2];
    Move counterMove[2][7][64];     // [colour of the reply][piece][to] of the move answered
};

struct StrongStack {
    // Scores of the moves of each height's list, beside the worker's move stack.
    int moveScores[MAX_HEIGHT][MOVE_LIST_CAPACITY];
    // Key of the position at each height, and whether a null move led to it.
    std::uint64_t keyStack[MAX_HEIGHT + 1];
    bool nullLedTo[MAX_HEIGHT + 1];
    int rootDepth = 1;  // of the running iteration, in plies; bounds the check extension
    int rootPly = 1;    // game ply at the root: the repetition test looks below it
};

}  // namespace vantrel::strong
