// The strong style's root: iterative deepening with aspiration windows over
// the legal moves of SearchBoard, its time management, and its pondering.
// Its reports use the same thinking lines, summary and whisper as the
// classic root search, so interfaces and partners see no difference in form.
#pragma once

#include "board/types.h"
#include "search/root.h"

namespace vantrel::strong {

// Chooses the move for SearchBoard as rootSearch does: outMove may be a
// no-move word, result.score is from the engine's view.
void strongRootSearch(SearchWorker& w, Move& outMove, SearchResult& result);
void strongRootSearch(Move& outMove, SearchResult& result);  // on the main worker

// Searches the opponent's position until a command stops it, so that the
// table is warm when the engine's turn comes.
void strongPonder(SearchWorker& w);
void strongPonder();

// The time this turn may take: the soft limit is checked between
// iterations, the hard one is the budget the input polls stop the search at.
struct StrongTime {
    double softMs = 0, hardMs = 0;
};
StrongTime allotStrongTime();

// A helper thread's search of its worker's position, until told to stop:
// the main thread's root with the depths spread, reporting nothing.
void helperSearch(SearchWorker& w);

// A new game clears the strong style's ordering memory.
void startStrongGame();

}  // namespace vantrel::strong
