// Moves as text: the coordinate form the engine sends, and the coordinate,
// castling and algebraic forms it reads from the interface and the partner.
#pragma once

#include "search/enginecalls.h"

namespace vantrel {

// MOVE_TEXT_SIZE and moveToText: board/enginecalls.h.
// Sends "move ..." for the engine's move, or an error line when m has no text.
void giveMove(Move m);

char pieceToChar(PieceType t);
char colorToChar(Color c);

// Coordinate moves, drops and castling words; no legality test. A word with
// MOVE_END set when the text is none of these.
Move parseCoordinateMove(const Board& b, const char* text);
// Coordinate form first, otherwise algebraic text matched against the legal
// moves of b. A coordinate result is still untested for legality.
Move parseMove(Board& b, const char* text);
// False only for a text that parseMove refuses in every position: a word that
// cannot be a move at all.
bool mayBeMoveText(const char* text);

}  // namespace vantrel
