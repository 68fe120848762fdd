/*
 * Works out how much clock a bughouse move may use and when holding a move must end.
 * waitingMustEnd compares the time left now with a floor set from both clocks at the start of the
 * turn.
 */
#include "search/bughouseclock.h"

#include <algorithm>

#include "board/clock.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/searchcontrol.h"

namespace vantrel {

double bughouseBudgetMs(double tempoMs, int mineMs, int theirsMs, int incrementMs) {
    // With 60000 ms and an increment of 2000 this gives 61500 / 40 = 1537.5 ms, or half that when
    // the opponent has more.
    double clock = (std::max(0, mineMs) + 0.75 * std::max(0, incrementMs)) / BUGHOUSE_MOVES_AHEAD;
    if (mineMs < theirsMs) clock *= 0.5;
    return std::min(tempoMs, clock);
}

double ownClockNowMs() {
    const double reading = GameBoard.clockMs[GameBoard.engineColor];
    if (GameBoard.sideToMove != GameBoard.engineColor) {
        // The opponent's clock runs; the reading may still be from before the engine's last turn.
        return clockState.clockAfterOwnMoveKnown ? std::min(reading, clockState.clockAfterOwnMove) : reading;
    }
    return reading - (nowMilliseconds() - clockState.turnStartTime);
}

double sitFloorMs(int mineAtTurnStartMs, int theirsMs, int baseMs) {
    const double floor = std::max<double>(SIT_FLOOR_MS, double(std::max(0, baseMs)) / SIT_FLOOR_SHARE);
    if (mineAtTurnStartMs >= theirsMs) return floor;
    // With 60000 ms against 70000 the engine stops at 58000, unless the general floor is higher.
    return std::max<double>(floor, double(mineAtTurnStartMs) - BEHIND_SIT_MS);
}

bool waitingMustEnd() {
    if (gameState.crazyhouseMode == 1 || gameState.analyzeMode == 1) return false;
    const Color me = GameBoard.engineColor;
    const double floor = sitFloorMs(GameBoard.clockMs[me], GameBoard.clockMs[otherColor(me)], clockState.baseMs);
    return ownClockNowMs() <= floor;
}

void endSittingForTheClock() {
    partnerState.sitting = 0;
    partnerState.sitAnnounced = 0;
    partnerTell(CLOCK_IS_LOW_TELL);
}

}  // namespace vantrel
