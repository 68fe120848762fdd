// The strong style's tree search on SearchBoard: principal-variation search
// with null windows, null move, razoring, futility and late-move pruning and
// reductions, check extensions (checking drops included), killer, counter-move
// and history ordering, and a quiescence search that also answers checks and
// tries checking drops next to the king. It shares the Board, the generators,
// make and unmake and the transposition table with the classic search, and
// keeps its mate scores the same way (relative to the node, 10 a move).
#pragma once

#include <cstdint>

#include "board/types.h"

namespace vantrel::strong {

// Ordering memory of one game: cleared at a new game, halved after each move.
struct StrongHistory {
    int history[2][7][64][2];       // [colour][piece][to][drop]
    Move killers[MAX_HEIGHT][2];
    Move counterMove[2][7][64];     // [colour of the reply][piece][to] of the move answered
};
extern StrongHistory strongHistory;

void clearStrongHistory();
void ageStrongHistory();

// Root depth of the running iteration, in plies; bounds the check extension.
extern int strongRootDepth;
// Game ply of SearchBoard at the root: the repetition test looks through the
// game's own positions below it.
extern int strongRootPly;

// Score of SearchBoard for its side to move at a node below the root.
int strongSearch(int alpha, int beta, int depth, int height, bool allowNull);
int strongQuiesce(int alpha, int beta, int height, int qply);

// Marks SearchBoard's position as the root of a search.
void prepareStrongRoot(const Board& b);

// The position at height repeats an earlier one of the game or the line.
bool isRepetition(const Board& b, int height);

}  // namespace vantrel::strong
