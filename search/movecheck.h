// Whether a move word taken from the transposition table can be played on a
// position: a false key match must never reach make with a foreign move.
#pragma once

#include "board/types.h"

namespace vantrel {

// True exactly for the words the capture, quiet-move and under-promotion
// generators produce for the side to move of a legal position (the enemy
// king is never a target).
bool isPseudoLegalMove(const Board& b, Move m);

}  // namespace vantrel
