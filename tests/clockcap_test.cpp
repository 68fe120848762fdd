// The cap that ends every budget of the engine's own turn, and the depth and
// parameter bounds that keep a search without a clock finite.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/clock.h"
#include "engine/commands.h"
#include "engine/gamerecord.h"
#include "engine/parameters.h"
#include "search/gamestate.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/timecap.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

struct CapCase {
    int remainingMs, incrementMs;
    double cap;
};

const CapCase CAP_CASES[] = {
    {60000, 0, 5970},          // a tenth of what lies above the reserve
    {54000, 0, 5370},
    {4000, 0, 370},
    {1300, 0, 100},
    {300, 0, 0},               // the reserve is never spent
    {-5000, 0, 0},
    {-2147483647 - 1, 0, 0},
    {60000, 2000, 7470},       // most of the increment on top
    {1000, 5000, 700},         // but never more than lies above the reserve
    {2147483647, 0, (2147483647.0 - 300) / 10},
};

TEST(ClockCap, ShareOfTheClockAboveTheReservePlusMostOfTheIncrement) {
    for (const CapCase& c : CAP_CASES)
        EXPECT_DOUBLE_EQ(clockCapMs(c.remainingMs, c.incrementMs), c.cap) << c.remainingMs << "+" << c.incrementMs;
}

// Ordinary budgets lie below the cap, so their figures do not change.
TEST(ClockCap, LiesAboveTheBudgetsOfOrdinaryMoves) {
    for (int mine : {1500, 3000, 4000, 8000, 20000, 60000, 300000, 3600000}) {
        setupSearchPosition("wKe1 bKe8", WHITE, true);
        prepareSearch();
        SearchBoard.engineColor = BLACK;
        SearchBoard.clockMs[BLACK] = SearchBoard.clockMs[WHITE] = mine;
        allocateTime();
        EXPECT_LT(searchControl.moveTimeBudget, clockState.moveTimeCap) << mine;
    }
}

struct CapSettingCase {
    const char* name;
    int sd, analyze, clockKnown;
    bool capped;
};

const CapSettingCase CAP_SETTINGS[] = {
    {"play", 0, 0, 0, true},
    {"depth limit on a clock", 9999, 0, 1, true},
    {"depth limit, no clock", 5, 0, 0, false},
    {"analysis", 0, 1, 1, false},
};

TEST(ClockCap, AppliesWheneverTheEngineMovesOnAClock) {
    for (const CapSettingCase& c : CAP_SETTINGS) {
        setupSearchPosition("wKe1 bKe8", WHITE, true);
        prepareSearch();
        searchParams.sd = c.sd;
        gameState.analyzeMode = c.analyze;
        clockState.clockKnown = c.clockKnown;
        SearchBoard.clockMs[SearchBoard.engineColor] = 4000;
        allocateTime();
        EXPECT_DOUBLE_EQ(clockState.moveTimeCap, c.capped ? 370.0 : NO_TIME_LIMIT_MS) << c.name;
    }
}

// Waits inside a turn restart the budget, not the engine's clock: the cap
// still counts from the start of the turn.
TEST(ClockCap, EndsTheTurnWhateverTheBudget) {
    prepareSearch();
    startMoveClock(GameBoard);
    searchControl.moveTimeBudget = 1.0e15;  // as after many doublings
    clockState.moveTimeCap = 500;
    EXPECT_EQ(timeIsUp(GameBoard), 0);
    clockState.turnStartTime = nowMilliseconds() - 501;
    resumeMoveClock(GameBoard);
    EXPECT_EQ(timeIsUp(GameBoard), 1);
    clearMoveTimeCap();
    EXPECT_EQ(timeIsUp(GameBoard), 0);
}

SearchResult result;

TEST(RootSearch, StoppedBeforeAnyScoreStillHasALegalMove) {
    setupSearchPosition("wKe1 wRa1 wPb2 wPg2 bKe8 bRh8 bPb7 bPg7", WHITE, true);
    prepareSearch();
    searchState.nodeObserver = [](int, int, int, int, int) { searchControl.stopSearch = 1; };
    OutputCapture out;
    Move m = MOVE_END;
    rootSearch(32, m, result);
    searchState.nodeObserver = nullptr;
    out.text();
    EXPECT_EQ(m, searchStacks.moveStack[0][0]);
    EXPECT_TRUE(isMove(m));
}

// Extensions at their limits: each move still goes at most a ply deeper than
// its node, so the depth left at any height stays within reach of the root's.
// Without that bound a single recapture would make the tree endless; the
// search is stopped at the first node past it, so the test fails at once.
int deepestOvershoot = 0;
int nodesSeen = 0;

TEST(SearchDepth, ExtensionsNeverOutgrowAPlyPerMove) {
    setupSearchPosition("wKg1 wQd1 wRf1 wNc3 wBc4 wPf2 wPg2 wPh2 bKg8 bQd8 bRf8 bNc6 bBc5 bPf7 bPg7 bPh7 bPe5 wPe4",
                        WHITE, true);
    prepareSearch();
    setParameter("capext", 1000000);
    setParameter("checkext", 1000000);
    setParameter("forceext", 1000000);
    searchParams.sd = 4;
    deepestOvershoot = nodesSeen = 0;
    searchState.nodeObserver = [](int, int, int depth, int height, int) {
        ++nodesSeen;
        deepestOvershoot =
            std::max(deepestOvershoot, depth - MAX_DEPTH_GAIN * height - rootDepthOf(searchState.iteration));
        if (deepestOvershoot > 0) searchControl.stopSearch = 1;
    };
    OutputCapture out;
    Move m = MOVE_END;
    rootSearch(32, m, result);
    searchState.nodeObserver = nullptr;
    out.text();
    EXPECT_LE(deepestOvershoot, 0);
    EXPECT_GT(nodesSeen, 100);
    EXPECT_TRUE(isMove(m));
}

// A negative reduction would search the null move deeper than its node.
TEST(Parameters, NullMoveReductionIsNeverNegative) {
    prepareSearch();
    setParameter("nullreduct", -1000000);
    EXPECT_EQ(searchParams.nullreduct, 0);
    setParameter("nullreduct", 3);
    EXPECT_EQ(searchParams.nullreduct, 3);
}

}  // namespace
}  // namespace vantrel
