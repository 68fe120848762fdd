/*
 * A stop asked for by the clock passes through interruptSearch, which can refuse it while the
 * engine sits, whereas the node limit sets stopSearch directly.
 */
#include "search/searchcontrol.h"

#include "search/bughouseclock.h"
#include "search/gamestate.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/worker.h"

namespace vantrel {

SearchControl searchControl;
ClockState clockState;
SearchParams searchParams;
RootMoveFilter rootMoveFilter;

void interruptSearch() {
    if (partnerState.sitting && !searchControl.ponderingNow) {
        if (!waitingMustEnd()) return;
        endSittingForTheClock();
    }
    searchControl.stopSearch = 1;
}

void stopSearchIfTimeIsUp() {
    if (timeIsUp(GameBoard)) interruptSearch();
}

void stopSearchAtNodeLimit() {
    // Helper counts can jump past the limit between two checks, so a test for equality could miss
    // it.
    if (mainWorker.counters.nodeCount + helperNodesSoFar() >= searchControl.nodeLimit) searchControl.stopSearch = 1;
}

}  // namespace vantrel
