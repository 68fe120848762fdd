/*
 * Holds the single shared instances of the game's state and resets the per-game part in place;
 * interface options and table contents survive.
 */
#include "search/gamestate.h"

#include "board/history.h"
#include "position/setup.h"

namespace vantrel {

Board GameBoard;
GameState gameState;
PartnerState partnerState;
SearchTotals searchTotals;
InterfaceOptions interfaceOptions;

void setupNewGame() {
    resetHistory();
    partnerState.partnerSaidGo = 0;
    partnerState.askedPartnerToSit = 0;
    partnerState.sitAnnounced = 0;
    partnerState.partnerSitting = 0;
    partnerState.sitting = 0;
    searchTotals.totalNodes = 0;
    searchTotals.totalQuiesces = 0;
    searchTotals.totalThinkMs = 0;
    searchTotals.learnHorizon = 0;
    // Ages cycle 0 to 7, so 7 wraps to 0; storeHash then lets any new result replace the previous
    // game's entries.
    searchTotals.hashAge = (searchTotals.hashAge + 1) % 8;
    gameState.forceMode = 0;
    setupInitialPosition(GameBoard);
}

}  // namespace vantrel
