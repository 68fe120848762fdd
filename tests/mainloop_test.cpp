// One pass of the main loop (without its pause and poll): the game-end
// notice and the bughouse request to sit while the opponent thinks long.
#include <gtest/gtest.h>

#include <string>

#include "board/clock.h"
#include "engine/commands.h"
#include "engine/startup.h"
#include "search/gamestate.h"
#include "search/searchcontrol.h"
#include "tests/boardfixture.h"
#include "tests/stdoutcapture.h"

namespace vantrel {
namespace {

const std::string SIT_REQUEST = "tellics ptell sit (my opponent is waiting for something)\n";

std::string step() {
    StdoutCapture capture;
    runMainLoopStep();
    return capture.text();
}

// A game in progress, the interface (white) to move for waitedMs already.
void opponentThinking(const char* variant, double waitedMs) {
    startTestGame(true);
    gameState = GameState{};
    partnerState = PartnerState{};
    searchControl = SearchControl{};
    {
        StdoutCapture quiet;
        executeCommand((std::string("variant ") + variant).c_str());
    }
    GameBoard.moveStartTime = nowMilliseconds() - waitedMs;
}

TEST(MainLoop, GameEndNoticeOnceWhileNoGameIsInProgress) {
    startTestGame(true);
    gameState = GameState{};
    partnerState = PartnerState{};
    EXPECT_EQ(step(), "");  // not before "xboard"
    gameState.xboardMode = 1;
    EXPECT_EQ(step(), "tellics gameend1\ntellics gameend2\ntellics gameend3\ntellics gameend4\n");
    EXPECT_EQ(step(), "");
    gameState.gameEndSent = 0;
    gameState.analyzeMode = 1;
    EXPECT_EQ(step(), "");
}

TEST(MainLoop, BughouseAsksThePartnerToSitOnceAfterTenSeconds) {
    opponentThinking("bughouse", 10050);
    EXPECT_EQ(step(), SIT_REQUEST);
    EXPECT_EQ(partnerState.askedPartnerToSit, 1);
    EXPECT_EQ(searchControl.moveTimeBudget, 100000000.0);  // the polls must not stop a wait
    EXPECT_EQ(step(), "");
}

struct QuietCase {
    const char* name;
    const char* variant;
    double waitedMs;
    int forceMode, partnerSitting;
};

const QuietCase QUIET_CASES[] = {
    {"BeforeTenSeconds", "bughouse", 9000, 0, 0},
    {"PartnerAlreadySits", "bughouse", 20000, 0, 1},
    {"ForceMode", "bughouse", 20000, 1, 0},
    {"Crazyhouse", "crazyhouse", 20000, 0, 0},
};

class MainLoopQuiet : public ::testing::TestWithParam<QuietCase> {};

TEST_P(MainLoopQuiet, NoRequestToSit) {
    const QuietCase& c = GetParam();
    opponentThinking(c.variant, c.waitedMs);
    gameState.forceMode = c.forceMode;
    partnerState.partnerSitting = c.partnerSitting;
    EXPECT_EQ(step(), "");
    EXPECT_EQ(partnerState.askedPartnerToSit, 0);
}

INSTANTIATE_TEST_SUITE_P(MainLoop, MainLoopQuiet, ::testing::ValuesIn(QUIET_CASES),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace vantrel
