#include "search/worker.h"

#include "search/strong/strongsearch.h"

namespace vantrel {

SearchWorker mainWorker;

// The engine-wide names of the search are the main worker's members.
Board& SearchBoard = mainWorker.board;
SearchStacks& searchStacks = mainWorker.stacks;
SearchCounters& searchCounters = mainWorker.counters;
SearchState& searchState = mainWorker.state;
RootState& rootState = mainWorker.root;
MoveHistory& moveHistoryTables = mainWorker.history;

namespace strong {
StrongHistory& strongHistory = mainWorker.strongHistory;
}  // namespace strong

}  // namespace vantrel
