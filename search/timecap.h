// The hard limit on the engine's own turn. Every budget (the crazyhouse
// clock rule, the doublings of a lost position, learn-value shifts, bughouse
// budgets, a depth limit played on a clock) ends at this cap, so that no
// setting or position makes the engine spend the time the rest of the game
// needs or let its own clock run out.
#pragma once

namespace vantrel {

// Never spent: the interface's latency and the last moves of a long game.
inline constexpr int CLOCK_RESERVE_MS = 300;
// A turn takes at most this share (1/N) of what is left above the reserve,
// plus most of the increment the move earns back.
inline constexpr int CLOCK_SHARE = 10;
inline constexpr double INCREMENT_SHARE = 0.75;

// A fixed time per move as the engine keeps it: a margin for the
// interface's latency comes off, so the move is out before the interface's
// clock has counted askedMs; 0 for none.
double fixedMoveTimeMs(double askedMs);

// The cap for a turn that begins with remainingMs on the engine's clock.
double clockCapMs(int remainingMs, int incrementMs);

// Sets the cap of the current turn from the engine's clock; no cap in
// analysis, and none for a depth-limited search when no clock was ever given.
void setMoveTimeCap(int remainingMs);
// Outside the engine's own turn nothing may stop a search or a wait by the cap.
void clearMoveTimeCap();
// The turn has used its cap, counted from the turn's real start.
bool moveTimeCapReached();

}  // namespace vantrel
