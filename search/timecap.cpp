/*
 * Turns the clock reading into one limit, kept in clockState.moveTimeCap, which later checks
 * compare with the time since turnStartTime.
 */
#include "search/timecap.h"

#include <algorithm>

#include "board/clock.h"
#include "search/gamestate.h"
#include "search/searchcontrol.h"

namespace vantrel {

double clockCapMs(int remainingMs, int incrementMs) {
    const double usable = std::max(0.0, double(remainingMs) - CLOCK_RESERVE_MS);
    // The outer min matters when the increment is large: 1300 ms left with a 2000 ms increment
    // gives 100 + 1500, cut to the usable 1000.
    return std::min(usable, usable / CLOCK_SHARE + INCREMENT_SHARE * std::max(0, incrementMs));
}

void setMoveTimeCap(int remainingMs) {
    // A depth limit alone doesn't lift the cap once a clock is known.
    const bool unlimited = gameState.analyzeMode == 1 || (searchParams.sd != 0 && clockState.clockKnown == 0);
    clockState.moveTimeCap = unlimited ? NO_TIME_LIMIT_MS : clockCapMs(remainingMs, clockState.incrementMs);
    // A fixed time per move is a limit of its own, within the clock's.
    if (clockState.fixedMoveMs > 0 && gameState.analyzeMode == 0)
        clockState.moveTimeCap = std::min(clockState.moveTimeCap, clockState.fixedMoveMs);
}

double fixedMoveTimeMs(double askedMs) {
    constexpr double MARGIN_MS = 100;
    // Below 200 ms the half wins, so 150 gives 75, not 50.
    return askedMs <= 0 ? 0 : std::max(askedMs - MARGIN_MS, askedMs / 2);
}

void clearMoveTimeCap() { clockState.moveTimeCap = NO_TIME_LIMIT_MS; }

bool moveTimeCapReached() { return nowMilliseconds() - clockState.turnStartTime >= clockState.moveTimeCap; }

}  // namespace vantrel
