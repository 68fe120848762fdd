// The helper threads of a multi-threaded search: each owns a search worker
// and searches the main worker's root position with it, sharing only the
// transposition table (the strong style's Lazy SMP). The main thread starts
// and stops them around each search of its own, chooses the move, and is the
// only one that reads input, runs commands and watches the clock; while it
// runs a command that arrived during the search, the helpers wait, so no
// command ever changes what a running helper reads.
#pragma once

#include <atomic>

#include "board/types.h"

namespace vantrel {

struct SearchWorker;
using HelperJob = void (*)(SearchWorker& helper);

// Threads a search may use, helpers and main thread together.
inline constexpr int MAX_SEARCH_THREADS = 256;

// Main thread only, never during a search: makes the helpers for a search on
// threads threads in all (1 = the main thread alone). False when the system
// refused a thread or the memory for a worker; the helpers made until then stay.
bool setSearchThreads(int threads);
int searchThreads();  // the threads a search uses now, the main thread included

// Each helper runs what on a copy of root's position until stopHelpers;
// nothing without helpers.
void startHelpers(const SearchWorker& root, HelperJob what);
// Tells the helpers to stop and waits until each is idle, then adds their
// node and table counts to main's.
void stopHelpers(SearchWorker& main);
bool helpersRunning();
// The nodes the helpers of the running search have published so far; 0 when
// none runs (stopHelpers has added their counts to the main worker's).
std::uint64_t helperNodesSoFar();

// Around a command that the main thread runs during a search: the helpers
// wait at their next node until it is done. Nestable; free without helpers.
void pauseHelpers();
void resumeHelpers();

// A helper's check at each node: waits there while the main thread runs a command.
void helperCheckpoint();

// Stops and joins every helper thread: at the end of the process.
void joinSearchThreads();

// A new game: every helper's ordering memory is cleared; after each move it is aged.
void clearHelperHistories();
void ageHelperHistories();

}  // namespace vantrel
