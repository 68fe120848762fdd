// The strong style's tree search on SearchBoard: principal-variation search
// with null windows, null move, razoring, futility and late-move pruning and
// reductions, check extensions (checking drops included), killer, counter-move,
// history and continuation-history ordering, and a quiescence search that also answers checks and
// tries checking drops next to the king. It shares the Board, the generators,
// make and unmake and the transposition table with the classic search, and
// keeps its mate scores the same way (relative to the node, 10 a move).
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/strong/strongstate.h"

namespace vantrel {
struct SearchWorker;
}

namespace vantrel::strong {

// The main search worker's ordering memory.
extern StrongHistory& strongHistory;

void clearStrongHistory(StrongHistory& h);
void ageStrongHistory(StrongHistory& h);
void clearStrongHistory();  // the main worker's
void ageStrongHistory();

// Score of the worker's board for its side to move at a node below the root.
int strongSearch(SearchWorker& w, int alpha, int beta, int depth, int height, bool allowNull);
int strongQuiesce(SearchWorker& w, int alpha, int beta, int height, int qply);

// Marks the worker's position as the root of a search.
void prepareStrongRoot(SearchWorker& w);

// After the checking move m, made on b: taking the checking piece wins the
// opponent nothing, so the check is worth a ply of extension.
bool checkIsSafe(const Board& b, Move m);

// The worker's position at height repeats an earlier one of the game or the line.
bool isRepetition(const SearchWorker& w, int height);

}  // namespace vantrel::strong
