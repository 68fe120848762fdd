// No setting makes the engine overstep its own clock: whatever the depth
// limit, the parameters or the position, the move comes while the clock it
// was given still has time on it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/engineprocess.h"
#include "tests/playfixture.h"

namespace vantrel {
namespace {

struct OwnClockCase {
    const char* name;
    const char* settings;
    const char* moves;  // played in force mode before the engine moves
    int clockCs;        // the engine's clock, centiseconds
    int otimCs;         // its opponent's
    int withinMs;       // the move must come sooner than this
};

// After 1. e4 d5 2. exd5 Qxd5 3. Nc3 Qxa2 4. Rxa2 black has lost its queen;
// with a queen worth 120 pawns its score stays below -10000 (not yet a mate), and
// the budget of such a position doubles at every iteration.
const OwnClockCase OWN_CLOCK_CASES[] = {
    {"HugeDepthLimit", "sd 2147483647\n", "", 400, 400, 3000},
    {"LostPositionDoublings", "qvalue 12000\n", "e2e4\nd7d5\ne4d5\nd8d5\nb1c3\nd5a2\na1a2\n", 1000, 1000, 3000},
    {"ExtensionsAtTheirLimits", "capext 1000000\ncheckext 1000000\nforceext 1000000\nnullreduct -1000000\n", "",
     400, 400, 3000},
    {"DepthLimitWithExtensions", "sd 40\ncapext 1000000\ncheckext 1000000\n", "e2e4\nd7d5\ne4d5\n", 300, 300, 3000},
    // The engine plays black until "go" gives it white, the side to move: "time"
    // is still its clock, not black's.
    {"OpponentFarAheadWhenGoChangesSides", "", "", 300, 60000, 3000},
};

class OwnClock : public ::testing::TestWithParam<OwnClockCase> {};

TEST_P(OwnClock, TheMoveComesBeforeTheClockRunsOut) {
    const OwnClockCase& c = GetParam();
    EngineFolders folders;
    EngineProcess engine{folders, fixedParameters()};
    engine.exchange(std::string("xboard\nvariant crazyhouse\nforce\n") + c.settings + c.moves);
    const auto asked = std::chrono::steady_clock::now();
    engine.send("time " + std::to_string(c.clockCs) + "\notim " + std::to_string(c.otimCs) + "\ngo\n");
    const std::string text = engine.takeUntil("\nmove ", c.withinMs + 5000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_LT(took.count(), c.withinMs) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnClock, ::testing::ValuesIn(OWN_CLOCK_CASES),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace vantrel
