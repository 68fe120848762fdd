/*
 * Defines global engine state and the game board, shared across modules.
 */
#include "board/enginestate.h"

namespace vantrel {

GameState gameState;
PartnerState partnerState;
SearchTotals searchTotals;
InterfaceOptions interfaceOptions;

Board GameBoard;

}  // namespace vantrel
