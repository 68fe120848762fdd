// The few routines of the engine layer that the search calls: output to the
// interface, the input polls, move text, the turn clock and the partner tell.
// Declared here, by the layer that calls them, so that every include points
// down; engine/ defines them (console, notation, game record, partner).
#pragma once

#include "board/types.h"

namespace vantrel {

// Every text for the interface goes through here; ends the process with code 1
// when standard output cannot be written.
void output(const char* text);

// Each handles every complete pending line; pollInput tells whether one was handled.
bool pollInput();
void pollInputDuringSearch();  // cheap: a real poll once per POLL_INTERVAL calls
inline constexpr int POLL_INTERVAL = 20002;
// The same poll at once, whatever the count.
void pollInputNow();

// Smallest buffer moveToText may be given: a promotion needs five letters and the NUL.
inline constexpr int MOVE_TEXT_SIZE = 6;
// Coordinate text of m (e2e4, e7e8Q, N@f3) into text, which holds at least
// MOVE_TEXT_SIZE bytes; an empty text for a word that is no board move or drop.
void moveToText(Move m, char* text);

// After a wait inside the turn: the budget runs from now, the clock goes on.
void resumeMoveClock(Board& b);

// Every line for the partner goes through here ("tellics ptell ...\n", one
// or more lines). A text already sent while the game has not changed since
// (same position, same hands) is not sent again: two programs that answer
// each other's lines would otherwise trade them for ever.
void partnerTell(const char* text);

}  // namespace vantrel
