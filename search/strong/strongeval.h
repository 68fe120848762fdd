// The strong style's evaluation for drop games: material on the board and in
// hand, king danger from what the opponent holds and where it could drop it,
// development and activity. Reads the Board's incremental attack counts.
#pragma once

#include "board/types.h"

namespace vantrel::strong {

// Score of b for its side to move, centipawns, always within +-15000.
int evaluate(const Board& b);

// King danger penalty of colour king's side, as evaluate counts it.
int kingSafetyPenalty(const Board& b, Color king);

// Development of colour c's side as evaluate counts it (0 or less): minors
// on their first squares, and a queen out while they stay there.
int development(const Board& b, Color c);

}  // namespace vantrel::strong
