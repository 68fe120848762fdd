// What every fuzz target shares: a check that stops the run, the tables
// built once, a quiet standard output, and a new game under either rules.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "board/tables.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"

namespace vantrel {

// The fuzzer reports an abort with the input that caused it.
inline void check(bool ok) {
    if (!ok) std::abort();
}

inline void buildTablesOnce() {
    static const bool built = [] {
        buildTables();
        buildPlacementTables();
        return true;
    }();
    (void)built;
}

// Replies go nowhere; standard error stays, since the fuzzer reports there.
inline void silenceStandardOutput() {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
}

// GameBoard in the start position with the chosen rules, the mate rule to match.
inline void startFuzzGame(bool crazyhouse) {
    setupNewGame();
    if (crazyhouse) useCrazyhouseRules(GameBoard);
    else useBughouseRules(GameBoard);
    gameState.crazyhouseMode = crazyhouse;
}

}  // namespace vantrel
