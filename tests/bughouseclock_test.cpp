// Bughouse decisions from a finished search, the team's flags and the
// engine's own clock, as rows of tables.
#include <gtest/gtest.h>

#include <string>

#include "board/clock.h"
#include "search/bughouseclock.h"
#include "search/gamestate.h"
#include "search/partnerverdict.h"
#include "search/searchcontrol.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

// One row: the situation handed to decideForPartner and the whole decision it must return. The
// name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct VerdictCase {
    const char* name;
    PartnerSituation situation;
    PartnerDecision expected;
};

// Starts from a default situation with the given score at depth 6, then applies the changes from
// left to right. A later change wins, which is how shallow and deeper replace the depth of 6.
PartnerSituation with(int score, auto... changes) {
    PartnerSituation s;
    s.score = score;
    s.depth = 6;
    (changes(s), ...);
    return s;
}
auto partnerSitting = [](PartnerSituation& s) { s.partnerSitting = 1; };
// Sets both flags: we asked, and the partner is now sitting. partnerSitting alone stands for a
// partner who sits without having been asked.
auto askedBefore = [](PartnerSituation& s) { s.askedPartnerToSit = 1; s.partnerSitting = 1; };
// The asking depth equals the default depth of 6, so shallow (1) and deeper (8) fall on either
// side of it.
auto askedThisThinkAt6 = [](PartnerSituation& s) { s.askedSitThisThink = true; s.askDepth = 6; };
auto shallow = [](PartnerSituation& s) { s.depth = 1; };
auto deeper = [](PartnerSituation& s) { s.depth = 8; };
auto lowClock = [](PartnerSituation& s) { s.mayWait = false; };
auto sitting = [](PartnerSituation& s) { s.sitting = 1; };
auto partnerDead = [](PartnerSituation& s) { s.partnerDead = 1; s.partnerSitting = 1; };
auto gameChanged = [](PartnerSituation& s) { s.movePlayable = false; };
// Without a legal move the searched move can't be playable either, so both flags are cleared
// together.
auto noMoveAtAll = [](PartnerSituation& s) { s.movePlayable = false; s.anyLegalMove = false; };

// Builds the expected decision by the same pattern. With no arguments it is a default
// PartnerDecision, meaning that nothing is to be done.
PartnerDecision expect(auto... fields) {
    PartnerDecision d;
    (fields(d), ...);
    return d;
}
auto waitPiece = [](PartnerDecision& d) { d.waitForPiece = true; };
auto again = [](PartnerDecision& d) { d.searchAgainAtOnce = true; };
auto ok = [](PartnerDecision& d) { d.tellOk = true; };
auto sitMated = [](PartnerDecision& d) { d.sitMated = true; };
auto askSit = [](PartnerDecision& d) { d.askToSit = true; };
auto deadGo = [](PartnerDecision& d) { d.tellMatedPartnerGo = true; };

// Several rows pin a boundary from both sides: -20000 asks the partner to sit while -19999 does
// not, and -29950 counts as mated while -29909 is only trouble. For one score of -50 after an
// earlier request, depth 1 says nothing but depth 8 says ok, because the request was made at depth
// 6 in the same think.
const VerdictCase VERDICTS[] = {
    {"Ordinary", with(-50), expect()},
    {"TroubleAsksToSit", with(-25000), expect(askSit)},
    {"TroubleAtExactlyTheThreshold", with(-20000), expect(askSit)},
    {"JustAboveTheThreshold", with(-19999), expect()},
    {"TroubleWithThePartnerSittingAsksNothing", with(-25000, partnerSitting), expect()},
    {"LaterThinkIsOkAgain", with(-50, askedBefore), expect(ok)},
    {"TheShallowSearchAfterAskingSaysNoGo", with(-50, askedBefore, askedThisThinkAt6, shallow), expect()},
    {"ADeeperSearchAfterAskingMaySayGo", with(-50, askedBefore, askedThisThinkAt6, deeper), expect(ok)},
    {"MatedSits", with(-29950), expect(sitMated)},
    {"MatedAtTheEdgeIsOnlyTrouble", with(-29909), expect(askSit)},
    {"MatedOnceMore", with(-29950, sitting), expect()},
    {"MatedWhileThePartnerWaitsPlaysOn", with(-29950, partnerSitting), expect()},
    {"MatedWithTheClockLowPlaysOn", with(-29950, lowClock), expect()},
    {"MatedWhileThePartnerSitsForUs", with(-29950, askedBefore), expect(sitMated)},
    {"MatedPartnerIsToldGo", with(-50, partnerDead), expect(deadGo)},
    {"MatedPartnerKeepsSittingWhileWeMate", with(29900, partnerDead), expect()},
    {"TheGameChangedUnderTheSearch", with(-50, gameChanged), expect(waitPiece)},
    {"TheGameChangedAndTheClockIsLow", with(-50, gameChanged, lowClock), expect(again)},
    {"NoMoveAtAllWaitsWhateverTheClock", with(-32000, noMoveAtAll, lowClock), expect(waitPiece)},
};

// Compares field by field, so a flag added to PartnerDecision goes unchecked until it is added
// here and to the failure message below.
bool same(const PartnerDecision& a, const PartnerDecision& b) {
    return a.waitForPiece == b.waitForPiece && a.searchAgainAtOnce == b.searchAgainAtOnce && a.tellOk == b.tellOk &&
           a.sitMated == b.sitMated && a.askToSit == b.askToSit && a.tellMatedPartnerGo == b.tellMatedPartnerGo;
}

class PartnerVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(PartnerVerdict, OneDecisionPerSearch) {
    const PartnerDecision d = decideForPartner(GetParam().situation);
    // The flags are printed one by one because a bare false from same() would not tell which of
    // them differs.
    EXPECT_TRUE(same(d, GetParam().expected))
        << "wait " << d.waitForPiece << " again " << d.searchAgainAtOnce << " ok " << d.tellOk << " mated "
        << d.sitMated << " ask " << d.askToSit << " dead-go " << d.tellMatedPartnerGo;
}

INSTANTIATE_TEST_SUITE_P(Cases, PartnerVerdict, ::testing::ValuesIn(VERDICTS),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct FloorCase {
    int mineAtStart, theirs, baseMs;
    double floor;
};

// In the third row 120000 / 8 = 15000. In the fourth, 20000 - 2000 = 18000 exceeds 60000 / 8 =
// 7500 and is taken; in the last, 8000 - 2000 = 6000 lies below 7500, so 7500 stands.
const FloorCase FLOORS[] = {
    {60000, 50000, 0, 5000},        // no level: the plain floor
    {60000, 50000, 60000, 7500},    // an eighth of a one-minute game
    {100000, 90000, 120000, 15000},
    {20000, 30000, 60000, 18000},   // behind on the clock: two seconds at most
    {8000, 9000, 60000, 7500},      // ... but never below the floor
};

TEST(SitFloor, FollowsTheStartingClockAndTheOpponentsTime) {
    for (const FloorCase& c : FLOORS)
        EXPECT_DOUBLE_EQ(sitFloorMs(c.mineAtStart, c.theirs, c.baseMs), c.floor) << c.mineAtStart << " " << c.theirs;
}

// The engine's clock runs only on its own turn; the floor ends the wait there.
TEST(SitFloor, WaitingEndsWhenTheOwnClockReachesIt) {
    // The steps build on each other: each changes a few fields and keeps the rest, so their order
    // matters.
    setupSearchPosition("wKe1 bKe8", WHITE, false);
    prepareSearch();
    gameState.crazyhouseMode = 0;
    GameBoard.engineColor = WHITE;
    GameBoard.sideToMove = WHITE;
    // The engine has more time than its opponent, so the rule for being behind on the clock stays
    // out of this test.
    GameBoard.clockMs[WHITE] = 9000;
    GameBoard.clockMs[BLACK] = 6000;
    clockState.turnStartTime = nowMilliseconds() - 3000;
    EXPECT_FALSE(waitingMustEnd());  // 6 s left, above the 5 s floor
    // 9000 - 4100 leaves 4900 ms, just under the floor. Time that passes while the test runs only
    // lowers it further, so the check can't flip on a slow machine.
    clockState.turnStartTime = nowMilliseconds() - 4100;
    EXPECT_TRUE(waitingMustEnd());
    GameBoard.sideToMove = BLACK;  // the opponent's turn: the engine's clock stands still
    EXPECT_FALSE(waitingMustEnd());
    // ... at what the engine's last move left on it, until "time" reads it anew.
    clockState.clockAfterOwnMove = 4000;
    // The stored 4000 ms, below the floor, counts only while this flag is set; the check just
    // before gave false on the same opponent's turn.
    clockState.clockAfterOwnMoveKnown = 1;
    EXPECT_TRUE(waitingMustEnd());
    clockState.clockAfterOwnMoveKnown = 0;
    // Back on the engine's own turn more than 4100 ms have gone, which ended the wait above, so
    // only the crazyhouse mode can make the last check false.
    GameBoard.sideToMove = WHITE;
    gameState.crazyhouseMode = 1;  // crazyhouse knows no sitting
    EXPECT_FALSE(waitingMustEnd());
}

}  // namespace
}  // namespace vantrel
