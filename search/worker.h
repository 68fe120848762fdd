// A search worker: everything one search thread writes. Its own copy of the
// position, the move stacks and principal variations, node and table
// counters, the root's state, and the ordering memory of both styles. The
// search routines of both styles take the worker they run on.
//
// The main worker is the one the interface and the classic style know: the
// engine's SearchBoard, searchStacks, searchCounters, searchState, rootState,
// moveHistoryTables and the strong style's history name its members. Only it
// reads input, runs the commands that arrive during a search and watches the
// clock; helper threads of the strong style each own another worker and see
// only the stop flag.
#pragma once

#include <atomic>

#include "board/history.h"
#include "search/gamestate.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/strong/strongnet.h"
#include "search/strong/strongstate.h"

namespace vantrel {

struct SearchWorker {
    Board board;
    SearchStacks stacks;
    SearchCounters counters;
    SearchState state;
    RootState root;
    MoveHistory history;  // the classic quiet-move history
    strong::StrongHistory strongHistory;
    strong::StrongStack strong;
    strong::NetAccumulators netSums;  // the network's sums by height, when it evaluates
    int id = 0;  // 0 is the main worker
    // The main worker stops with the engine's search; a helper, when the main thread says.
    const std::atomic<int>* stop = &searchControl.stopSearch;
    // A helper's node count as it last published it; read by the main thread.
    std::atomic<std::uint64_t> publishedNodes{0};

    bool isMain() const { return id == 0; }
    bool stopped() const { return stop->load(std::memory_order_relaxed) != 0; }
};

extern SearchWorker mainWorker;

}  // namespace vantrel
