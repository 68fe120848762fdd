#include "board/enginestate.h"

namespace vantrel {

GameState gameState;
PartnerState partnerState;
SearchControl searchControl;
ClockState clockState;
SearchTotals searchTotals;
InterfaceOptions interfaceOptions;

Board GameBoard;

}  // namespace vantrel
