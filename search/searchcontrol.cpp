#include "search/searchcontrol.h"

#include "board/enginestate.h"
#include "search/bughouseclock.h"
#include "search/root.h"

namespace vantrel {

SearchControl searchControl;
ClockState clockState;
SearchParams searchParams;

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

}  // namespace vantrel
