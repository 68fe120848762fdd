// Moves played on and taken back from the game outside the search, with the
// turn clock, the table age that follows them, and the mate announcement.
#pragma once

#include "search/enginecalls.h"

namespace vantrel {

// Sent when a move leaves the game no room for another one (MAX_GAME_PLY).
inline constexpr const char* GAME_TOO_LONG = "1/2-1/2 {Game too long}\n";

// The turn begins: its budget and the engine's clock are both measured from now.
void startMoveClock(Board& b);
// resumeMoveClock: board/enginecalls.h.
// 0 when m was played, -1 when it was refused (illegal, or the game has no
// room left for a search below it); a refused move changes nothing.
// send = 1 sends the move to the interface (the engine's own moves).
int playGameMove(Board& b, Move m, int send);
// 0 when the last move was taken back, -1 when none has been played.
int takeBackGameMove(Board& b);
// Sends the mate line for the colour that is mated.
void announceResult(Color mated);

}  // namespace vantrel
