// Thinking on the engine's turn (with the bughouse decisions to sit, to ask
// the partner to sit and to tell it to go on) and pondering on the
// opponent's turn in crazyhouse.
#pragma once

#include "board/types.h"

namespace vantrel {

struct SearchResult;

// Around every search of the engine's turn: the counters start afresh; after
// it, pending input is handled, the ordering memory ages and the turn's cap ends.
void openTurnSearch();
void closeTurnSearch();
// One search of SearchBoard's position by the chosen style, for the game's turn.
void searchGameBoard(Move& outMove, SearchResult& result);

// The move to play on GameBoard, or a no-move word. A move is only returned
// for the game position it was searched in: if a command changed the game
// under the search (a take-back, a new game), the result is a no-move word.
void think(Move& outMove);

// Searches the opponent's moves with growing depth until the opponent moves,
// so that the tables are warm when think starts.
void ponder();

// The opponent's move that pondering on the game's position ranks first
// after a finished iteration, or a no-move word when it has none.
Move ponderedMove();

}  // namespace vantrel
