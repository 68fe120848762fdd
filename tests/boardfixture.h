// Positions for tests: the start position under either rule set, or a
// position from a piece list such as "wKe1 wRh1 bKe8 bPd5".
#pragma once

#include "board/types.h"
#include "search/gamestate.h"

namespace vantrel {

// Tables, placement tables and GameBoard in the start position with the chosen rules;
// also sets gameState.crazyhouseMode to match.
void startTestGame(bool crazyhouse);

// Clears b and places the listed pieces; no castling rights, empty hands,
// no en-passant square. Keys and attack counts are formed from scratch, so
// the position is consistent (the starting key rule of a new game does not apply).
void setupPosition(Board& b, const char* pieces, Color sideToMove, bool crazyhouse);

}  // namespace vantrel
