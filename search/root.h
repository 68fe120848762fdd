// The root search: the move budget, iterative deepening over the legal moves
// of SearchBoard, and the search's reports (thinking lines, the summary,
// whisper and kibitz, the analysis status line).
#pragma once

#include <cstdint>

#include "board/types.h"

namespace vantrel {

// Root depth of each iteration in quarter plies: iteration 1 searches the
// root moves at -4, so each leads straight into quiescence or a check node.
inline constexpr int DEPTH_TABLE_SIZE = 32;
inline constexpr int depthTable[DEPTH_TABLE_SIZE] = {
    0,  0,  4,  8,  12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56,
    60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120};
// A sitting engine may iterate past the table; it keeps the last depth, which
// the 8-bit hash depth can still hold.
constexpr int rootDepthOf(int iteration) {
    return depthTable[iteration < DEPTH_TABLE_SIZE ? (iteration < 0 ? 0 : iteration) : DEPTH_TABLE_SIZE - 1];
}

struct SearchResult {
    int score;
    char text[1024];  // room for the caller's messages
};

// Times are nowMilliseconds readings truncated to whole milliseconds.
struct RootState {
    int searchStartTime = 0;
    int lastThinkingTime = 0;  // last thinking line; the time column counts from it
    int lastReportTime = 0;    // last thinking line or analysis status line
    int scores[MOVE_LIST_CAPACITY] = {};  // per root move, in list order, across iterations
    bool waitedForInput = false;  // this search found no legal move and waited for a command
    int reportedIteration = 0;    // of the last variation reported to a UCI interface
    int completedIterations = 0;  // iterations whose every root move was searched
    // The move the latest root search chose, or holds best so far, and its position.
    std::uint64_t choiceKey = 0;
    Color choiceSide = WHITE;
    Move choice = MOVE_END;
};
extern RootState& rootState;  // the main search worker's

struct SearchWorker;

// What both styles' roots share. Opening a root search restarts the clocks of
// its reports and fills row 0 with the legal moves; it returns their number,
// or -1 when nothing is left to search: one legal crazyhouse move outside an
// analysis (the move, at once and silently) or none at all (the no-move line,
// then a wait for a command).
int openRootSearch(SearchWorker& w, Move& outMove, SearchResult& result);
// Row 0 of the variation: the root move and what its search found below it.
void rootVariation(SearchWorker& w, Move move);
// The last thinking line and the summary of a search in play; an analysis or
// a forced search that exhausted its depths waits for the next command.
void closeRootSearch(SearchWorker& w, Move outMove, int score, bool exhausted);
// "pondering MOVE SCORE [ITERATION-SHALLOWEST]", from either style's pondering.
void sendPonderingLine(Move first, int score, int iteration, int shallowest);

// Records move as the root's choice for the position of the worker's board.
void noteRootChoice(SearchWorker& w, Move move);
// The root's choice when its position is board's, else a no-move word.
Move rootChoiceFor(const Board& board);

void allocateTime();
// The turn's time is spent: measured from board.moveStartTime.
int timeIsUp(const Board& board);
// maxIterations is 32 in play; outMove may come back as a no-move word.
// Without a worker, each runs on the main worker.
void rootSearch(SearchWorker& w, int maxIterations, Move& outMove, SearchResult& result);
void rootSearch(int maxIterations, Move& outMove, SearchResult& result);
int searchFirstRootMove(SearchWorker& w, Move move, int rootDepth, int previousScore);
int searchFirstRootMove(Move move, int rootDepth, int previousScore);
int searchOtherRootMove(SearchWorker& w, Move move, int rootDepth, int bestScore);
int searchOtherRootMove(Move move, int rootDepth, int bestScore);
void printThinking(SearchWorker& w, int score);
void printThinking(int score);
// The lines that close a search: the move found, its score and counters, the time used.
void sendSummary(SearchWorker& w, Move outMove, int score);
// Thinking, pondering and status lines: sent unless the interface said "nopost".
void outputThinking(const char* text);
void reportAnalysis();

}  // namespace vantrel
