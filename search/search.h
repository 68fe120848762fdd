// The alpha-beta search below the root on SearchBoard: its per-height move
// lists and principal variations, its node counters, the threat tests that
// steer extensions and reductions, and the scores it gives mates.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace vantrel {

inline constexpr int ONE_PLY = 4;  // depths are counted in quarter plies
inline constexpr int INFINITE_SCORE = 32000;
inline constexpr int MATE_SCORE = 30000;
inline constexpr int DECISIVE_SCORE = 20000;
inline constexpr int BLOCKABLE_MATE_SCORE = -18000;
inline constexpr int NO_STAND_PAT_SCORE = -10000;
inline constexpr int QUIESCE_HEIGHT = 32;
// No move is searched more than a ply deeper than the node it is played from
// (the start values gain at most three quarter plies): extensions set beyond
// that would deepen a chain of checks or recaptures faster than its moves use
// depth up, and a search of any depth would never end.
inline constexpr int MAX_DEPTH_GAIN = ONE_PLY;
// The hash table keeps depths in 8 bits; deeper results are stored as this.
inline constexpr int MAX_STORED_DEPTH = 255;

// A row is a whole move-list area and one cache line more: rows a power of
// two apart would all begin in the same cache sets and push each other out.
inline constexpr int MOVE_STACK_ROW_WORDS = MOVE_LIST_CAPACITY + 16;

// One row per height; row 0 is the root's legal-move list.
struct SearchStacks {
    Move moveStack[MAX_HEIGHT][MOVE_STACK_ROW_WORDS];
    // Row h: the best move of the node at height h and the variation below it.
    Move pvTable[MAX_HEIGHT][MAX_HEIGHT];
    int pvLength[MAX_HEIGHT];
};

// Reset by every think; the summary line and the totals read them.
struct SearchCounters {
    std::uint64_t nodeCount = 0;     // calls of search
    std::uint64_t quiesceCount = 0;  // quiescence nodes that had a capture
    // Captures played inside quiescence: with nodeCount, every position the
    // search visits, which is what the benchmark's rate counts.
    std::uint64_t quiesceMoves = 0;
    // Probes that found their position, and stores into a slot of another age.
    std::uint64_t hashHits = 0, hashFill = 0;
    int selDepth = 0;  // the greatest height a node was entered at
};

// Sees every node as it is entered, before anything is decided there; lets
// tests follow the depths and windows the tree hands down.
using NodeObserver = void (*)(int alpha, int beta, int depth, int height, int noNull);

struct SearchState {
    int iteration = 1;      // the root's current iteration; bounds the check extension
    int rootMoveIndex = 0;  // the root move being searched, for the analysis status line
    NodeObserver nodeObserver = nullptr;
};

// The main search worker's (search/worker.h).
extern Board& SearchBoard;  // the search's copy, overwritten before each search
extern SearchStacks& searchStacks;
extern SearchCounters& searchCounters;
extern SearchState& searchState;

struct SearchWorker;

// Score of the worker's board for its side to move, fail-soft; noNull = 1
// below a null move and below the pondering root. The board is left as found.
int search(SearchWorker& w, int alpha, int beta, int depth, int height, int noNull);
int search(int alpha, int beta, int depth, int height, int noNull);  // on the main worker

// Tests on a search's board right after a move into the node; without a
// board, on SearchBoard.
bool recaptureExtends(const Board& b);
bool standPatAllowed(const Board& b);
bool createsThreat(const Board& b, Square sq);
bool answersThreat(const Board& b, int from, Square to);
bool recaptureExtends();
bool standPatAllowed();
bool createsThreat(Square sq);
bool answersThreat(int from, Square to);
// What a bughouse mate is worth less when the mating side lacks pieces in hand.
int matedHoldingsBonus(const Board& b);
int matedHoldingsBonus();

// The same half-ply reduction decides quiet moves in the tree and the root
// moves after the first: 2 unless the move just made checks or threatens.
int quietReduction(const Board& b, Move justMade);
int quietReduction(Move justMade);

// The main worker's history learns that move of SearchBoard's side to move was best.
void recordHistory(Move move, int depth);

}  // namespace vantrel
