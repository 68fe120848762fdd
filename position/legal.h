// The exact legal-move list and the tests built on it. It plays every
// candidate, so it lives above make and unmake and is kept out of the search tree.
#pragma once

#include "board/history.h"
#include "board/types.h"

namespace vantrel {

struct KingSafety;
// Whether the side to move's king is unattacked after m, as make would leave
// it; plays m only when the cheap tests cannot tell.
bool leavesKingSafe(Board& b, const KingSafety& safety, Move m);

// out holds MOVE_LIST_CAPACITY words. Writes the legal moves one after another, without an end mark; returns their number.
int legalMoves(Board& b, Move* out);
// The same with the quiet moves in the preferred order of a given history.
int legalMoves(Board& b, Move* out, const MoveHistory& order);
// The number legalMoves would return, counted without listing or ordering the moves.
int countLegalMoves(Board& b);
int isLegalMove(Board& b, Move mv);
// Mate under the rules in force: in bughouse a check a drop could block is no mate.
int isCheckmate(Board& b);

}  // namespace vantrel
