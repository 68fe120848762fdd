// What a search reports to an interface that speaks UCI: "info" lines with
// the depth, the score, the counters and the principal variation, in place
// of the xboard thinking lines and summary.
#pragma once

#include "board/types.h"
#include "search/enginecalls.h"

namespace vantrel {

struct SearchWorker;

// "info depth D seldepth S multipv 1 score cp X|mate N nodes N nps N hashfull N
// time MS pv MOVES" for the worker's root variation, found by the given
// iteration of its root search; from the main thread.
void sendUciInfo(SearchWorker& w, int score, int iteration);

// "info depth D currmove M currmovenumber N" once a search has run for a
// few seconds, so that an interface sees it move on in a long iteration.
void sendUciCurrentMove(const SearchWorker& w, Move m, int number, int depth);

// The score as UCI writes it: "cp X", or "mate N" with N moves (negative when
// the side to move is mated).
void uciScoreText(int score, char* text, int size);

// UCI's move text into text (MOVE_TEXT_SIZE bytes at least): drops as P@e4,
// promotions in lower case (e7e8q), castling as the king's move.
void uciMoveText(Move m, char* text);

}  // namespace vantrel
