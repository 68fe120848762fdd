// Bughouse on the engine's own clock: the budget of a move, and how long the
// engine may hold its move (sitting for its partner, waiting for a piece,
// waiting while mated) before its clock forbids it. On a server a team loses
// as soon as one clock runs out, and a sitting engine's clock runs.
#pragma once

namespace vantrel {

// A move takes at most this share of the engine's clock (plus most of the
// increment), and half of it when the opponent has more time; the
// partner's tempo (the drawn budget) rules while the clock allows it.
inline constexpr int BUGHOUSE_MOVES_AHEAD = 40;
// Sitting stops once the engine's clock falls to the larger of these: what
// is left then still plays the rest of a game at the budgets above.
inline constexpr int SIT_FLOOR_MS = 5000;
inline constexpr int SIT_FLOOR_SHARE = 8;  // of the game's starting clock, when "level" gave it
// With less time than its opponent the engine sits at most this long a turn:
// every second it waits makes the opponent's lead on the clock larger.
inline constexpr int BEHIND_SIT_MS = 2000;

double bughouseBudgetMs(double tempoMs, int mineMs, int theirsMs, int incrementMs);

// What the partner hears when the engine stops waiting, or will not start, for its clock.
inline constexpr const char* CLOCK_IS_LOW_TELL = "tellics ptell moving on, my clock is low\n";

// The engine's clock as it stands now: the reading at the start of the turn
// less the time the turn has taken since.
double ownClockNowMs();
// The clock reading at which the engine stops holding its move this turn.
double sitFloorMs(int mineAtTurnStartMs, int theirsMs, int baseMs);
// True once the engine, in a bughouse game, may wait no longer.
bool waitingMustEnd();
// Ends a sit for the clock's sake: the partner is told, the search may stop.
void endSittingForTheClock();

}  // namespace vantrel
