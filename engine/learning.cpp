#include "engine/learning.h"

#include <cstdlib>

#include "engine/gamerecord.h"
#include "search/gamestate.h"
#include "search/hashtables.h"

namespace vantrel {

namespace {

void learnPosition(const Board& b, int value) {
    LearnEntry& e = learnSlot(b.sideToMove, b.hashKey);
    // The slot goes to this position whatever it held; its value is not reset.
    e.checkLow = keyCheckLow(b.hashKey);
    e.checkHigh = keyCheckHigh(b.hashKey);
    e.learnValue = std::int16_t(e.learnValue + value);
}

// Old lessons fade by 1% with every game learned, which also keeps the
// 16-bit values far from wrapping.
void decayLearnTables() {
    for (std::uint32_t i = 0; i < LEARN_ENTRIES; ++i) {
        LearnEntry& white = tt.learnTables[WHITE][i];
        LearnEntry& black = tt.learnTables[BLACK][i];
        if (white.learnValue == 0 && black.learnValue == 0) continue;
        white.learnValue = std::int16_t(white.learnValue - white.learnValue / 100);
        black.learnValue = std::int16_t(black.learnValue - black.learnValue / 100);
    }
}

}  // namespace

void learnFromResult(Board& b, int value) {
    const bool haveTables = tt.learnTables[WHITE] && tt.learnTables[BLACK];
    int horizon = searchTotals.learnHorizon;
    // A result against the engine's first decisive judgement teaches less.
    if ((horizon > 0 && value < 0) || (horizon < 0 && value > 0)) value /= 3;
    horizon = std::abs(horizon);
    if (horizon == 0) horizon = b.ply;
    const int step = horizon / 2;
    // With a horizon of one ply only the start position lies inside it, so
    // there is nothing to shrink the value for and no step to divide by.
    bool learning = haveTables;
    while (takeBackGameMove(b) == 0) {
        if (!learning || b.ply > horizon || b.sideToMove == b.engineColor) continue;
        learnPosition(b, value);
        if (step == 0) learning = false;
        else value += value / -step;
    }
    if (haveTables) decayLearnTables();
}

}  // namespace vantrel
