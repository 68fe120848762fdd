// Moves as text: the coordinate form the engine sends, and the coordinate,
// castling and algebraic forms it reads from the interface and the partner.
#pragma once

#include "board/types.h"

namespace vantrel {

// Smallest buffer moveToText may be given: a promotion needs five letters and the NUL.
inline constexpr int MOVE_TEXT_SIZE = 6;

// Coordinate text of m (e2e4, e7e8Q, N@f3) into text, which holds at least
// MOVE_TEXT_SIZE bytes; an empty text for a word that is no board move or drop.
void moveToText(Move m, char* text);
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

}  // namespace vantrel
