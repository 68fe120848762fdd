// Moves as text for the arena: the coordinate form sent to engines, standard
// algebraic text for the game records, and reading what an engine sends. The
// referee reads moves its own way, matched against the legal-move list, so that
// it judges the engines' notation rather than sharing it.
#pragma once

#include <string>

#include "board/types.h"

namespace vantrel::arena {

// e2e4, e7e8q (promotion in lower case, as interfaces write it), P@e4, e1g1.
std::string coordinateText(Move m);

// The text of the legal move m in the position b, without the check or mate
// sign (the caller knows them only after make): Nbd2, exd6, e8=Q, O-O, N@f3.
std::string sanWithoutSuffix(Board& b, Move m);

// The legal move of b that the text names, in coordinates (any letter case of a
// promotion or drop letter, "=" allowed), castling words or algebraic text;
// MOVE_END when no legal move matches.
Move readMoveText(Board& b, const std::string& text);

}  // namespace vantrel::arena
