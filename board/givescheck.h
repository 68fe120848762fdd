// Whether a move of the side to move checks the other king, decided without
// playing it, so that a search can prune a move it would otherwise have to
// make and unmake only to ask. The few moves no cheap test covers are left
// to make: castling, en passant, and every move while the other king is
// already attacked (a position a command set up).
#pragma once

#include "board/tables.h"

namespace vantrel {

// What the test needs of the other side's king, found once per position.
struct CheckSquares {
    Square king;           // the king a move could check
    Bitboard discoverers;  // the mover's pieces alone between a mover's slider and that king
    bool exact;            // false when that king is attacked already
};

CheckSquares checkSquaresOf(const Board& b);

enum class CheckVerdict { CHECK, NO_CHECK, NEEDS_MAKE };

// The answer make would give (the other king attacked after m) for a move
// generated for the side to move.
CheckVerdict judgeCheck(const Board& b, const CheckSquares& c, Move m);

}  // namespace vantrel
