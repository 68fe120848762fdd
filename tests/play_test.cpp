// The engine playing through its protocol, as an interface drives it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/notation.h"
#include "position/legal.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"
#include "tests/playfixture.h"

namespace vantrel {
namespace {

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The last move line in text, or an empty text.
std::string moveIn(const std::string& text) {
    static const std::regex line("(^|\n)move (\\S+)\n");
    std::smatch m;
    std::string last;
    for (auto it = text.cbegin(); std::regex_search(it, text.cend(), m, line); it = m[0].second) last = m[2];
    return last;
}

class Play : public ::testing::Test {
protected:
    EngineFolders folders;
    EngineProcess engine{folders, fixedParameters()};
    std::string sendAndTakeUntil(const std::string& lines, const std::string& until, int timeoutMs = 20000) {
        engine.send(lines);
        return engine.takeUntil(until, timeoutMs);
    }
};

TEST_F(Play, DepthLimitedGoGivesALegalMoveAfterItsSummary) {
    const std::string text = sendAndTakeUntil("xboard\nvariant crazyhouse\nsd 4\ngo\n", "\nmove ");
    const std::string rest = engine.takeUntil("\n");
    const std::string move = rest.substr(0, rest.size() - 1);
    EXPECT_TRUE(legalAfter(true, {}, move)) << move;
    const std::regex summary("\nFound move: " + move +
                             " [+-]\\d+ fply: 3  searches: \\d+ quiesces: \\d+ \n"
                             "            T-hits: \\d+ T-full: \\d+ \\(percent\\)\n"
                             "Time      : Time Alloc: 100000000 Clock Ticks Used \\(in Thousands\\): \\d+\n\n\nmove $");
    EXPECT_TRUE(std::regex_search(text, summary)) << text;
}

// A depth limit below two still finishes the first iteration: without it
// the engine would report no move and think again at every pass.
TEST_F(Play, DepthLimitOfOneOrLessStillMoves) {
    for (const char* limit : {"1", "-3"}) {
        EngineProcess e{folders, fixedParameters()};
        e.send(std::string("xboard\nvariant crazyhouse\nsd ") + limit + "\ngo\n");
        const std::string text = e.takeUntil("\nmove ", 20000);
        EXPECT_NE(text.find("fply: 1 "), std::string::npos) << limit << ": " << text;
        const std::string rest = e.takeUntil("\n");
        EXPECT_TRUE(legalAfter(true, {}, rest.substr(0, rest.size() - 1))) << limit << ": " << rest;
    }
}

TEST_F(Play, ClockSearchPrintsThinkingLines) {
    const std::string text = sendAndTakeUntil(
        "variant crazyhouse\nforce\ne2e4\nd7d5\ne4d5\nd8d5\nb1c3\nd5a5\ntime 3000\notim 3000\ngo\n", "\nmove ");
    const std::regex thinking("(^|\n)[ \\d]{2}\\d  [ \\d-]{5}\\d  [ \\d]{4}\\d [ \\d]{7}\\d [^\n]*\n");
    EXPECT_TRUE(std::regex_search(text, thinking)) << text;
    const std::string rest = engine.takeUntil("\n");
    EXPECT_TRUE(legalAfter(true, {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5"}, rest.substr(0, rest.size() - 1)));
}

TEST_F(Play, SingleLegalMoveInCrazyhouseIsPlayedWithoutThinking) {
    // After 1. e4 f5 2. Qh5+ only g6 answers the check.
    engine.exchange("variant crazyhouse\nforce\ne2e4\nf7f5\nd1h5\n");
    const std::string text = sendAndTakeUntil("go\n", "move g7g6\n");
    EXPECT_EQ(text, "move g7g6\n");
}

TEST_F(Play, MateInOneIsPlayedWithoutAKibitz) {
    const std::string text =
        sendAndTakeUntil("xboard\nvariant crazyhouse\nforce\nf2f3\ne7e5\ng2g4\ngo\n", "0-1 {Black Mates}\n");
    EXPECT_NE(text.find("move d8h4\n"), std::string::npos) << text;
    const std::string afterGreeting = text.substr(text.find("Hello from Vantrel"));
    EXPECT_EQ(afterGreeting.find("kibitz"), std::string::npos) << text;
    EXPECT_EQ(afterGreeting.find("whisper"), std::string::npos) << text;
}

TEST_F(Play, QuestionMarkMovesAtOnce) {
    // A 1000 s clock gives a 12.5 s budget; "?" must cut it short.
    engine.exchange("variant crazyhouse\ntime 100000\notim 100000\n");
    engine.send("go\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    const std::string text = sendAndTakeUntil("?\n", "\nmove ", 5000);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(Play, MoveDuringPonderingIsAnswered) {
    std::string text = sendAndTakeUntil("variant crazyhouse\nsd 3\nwhite\ngo\n", "\nmove ");
    const std::string first = engine.takeUntil("\n");
    const std::string engineMove = first.substr(0, first.size() - 1);
    ASSERT_TRUE(legalAfter(true, {}, engineMove));
    // Pondering reports from its sixth iteration on.
    text = engine.takeUntil("pondering ");
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    const std::string reply = "g8f6";
    ASSERT_TRUE(legalAfter(true, {engineMove}, reply));
    text = sendAndTakeUntil(reply + "\n", "\nmove ");
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    const std::string second = engine.takeUntil("\n");
    EXPECT_TRUE(legalAfter(true, {engineMove, reply}, second.substr(0, second.size() - 1)));
}

TEST_F(Play, AnalysisReportsAndNeverMoves) {
    // A game started in analysis mode lets the engine analyse the side to move.
    engine.send("analyze\nvariant crazyhouse\n");
    const std::string text = engine.takeUntil(" percent )\r", 15000);
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("[\r\n]             [ \\d]{4}\\d [ \\d]{7}\\d  searching: \\S+ \\.\\.   "
                                                   "\\( HT: [ \\d]\\d+ percent \\)\r$")))
        << text;
    const std::string more = engine.exchange("e2e4\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string later = engine.exchange("");
    EXPECT_EQ(moveIn(text + more + later), "");
    EXPECT_EQ((text + more + later).find("Found move"), std::string::npos);
}

// ---------------------------------------------------------------- bughouse

// 1. e4 g5 2. d4 f6 3. Qh5+: only a piece dropped on g6 or f7 could answer it.
const char* const NO_MOVE_GAME = "variant bughouse\nforce\ne2e4\ng7g5\nd2d4\nf7f6\nd1h5\n";
const char* const NO_MOVE_LINE = "  0 -32000       0        0  #-0   \n";
const char* const SITTING_MESSAGE_START = "tellics ptell sitting (";

TEST_F(Play, BughouseWithoutAMoveSitsOnceWaitsQuietlyAndMovesWhenAPieceComes) {
    engine.exchange(NO_MOVE_GAME);
    std::string text = sendAndTakeUntil("go\n", NO_MOVE_LINE);
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;

    // Any command ends the wait; the partner then hears once what is wanted,
    // and the search looks again.
    text = sendAndTakeUntil("holding [] []\n", SITTING_MESSAGE_START);
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    text = engine.takeUntil(NO_MOVE_LINE);
    EXPECT_EQ(text.rfind("no legal move). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move .\n", 0),
              0u)
        << text;

    // Waiting for the piece must not burn the processor.
    const long before = childCpuMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long used = childCpuMilliseconds() - before;
    EXPECT_LT(used, 300) << "ms of processor time while waiting";

    // Still nothing to play: the line again, no second message to the partner.
    text = sendAndTakeUntil("holding [] []\n", NO_MOVE_LINE);
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_EQ(text.find(SITTING_MESSAGE_START), std::string::npos) << text;

    // A pawn in hand can block.
    text = sendAndTakeUntil("holding [] [P]\n", "\nmove ");
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    const std::string line = engine.takeUntil("\n");
    const std::string move = line.substr(0, line.size() - 1);
    EXPECT_TRUE(move == "P@g6" || move == "P@f7") << move;
    EXPECT_EQ(text.find(SITTING_MESSAGE_START), std::string::npos) << text;
}

TEST_F(Play, PartnerSitHoldsTheMoveAndGoReleasesIt) {
    engine.exchange("variant bughouse\nforce\ne2e4\n");
    std::string text = engine.exchange("ptell sit\n");
    EXPECT_EQ(text, "tellics ptell sitting\n");
    engine.send("go\n");
    // The bughouse budget at this ply is below 650 ms; a sitting engine ignores it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    text = engine.exchange("");
    EXPECT_EQ(moveIn(text), "") << text;
    const auto told = std::chrono::steady_clock::now();
    text = sendAndTakeUntil("ptell go\n", "\nmove ", 5000);
    EXPECT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_LT(std::chrono::steady_clock::now() - told, std::chrono::seconds(2));
}

// 1. d3 h6 2. Nf3 f5 3. Ne5: with a queen in white's hand every black move
// allows a mate no drop can parry.
const char* const MATE_THREAT_GAME = "variant bughouse\nforce\nd2d3\nh7h6\ng1f3\nf7f5\nf3e5\nsd 6\n";

TEST_F(Play, MateThatCountsOnMissingPiecesIsTroubleAndTheEngineTellsWhenItIsOver) {
    // White holds no rook, knight or pawn: the mate is worth 492 less, so the
    // engine is in trouble rather than mated, and asks once for its partner to sit.
    engine.exchange(std::string(MATE_THREAT_GAME) + "holding [Q] []\n");
    std::string text = sendAndTakeUntil("go\n", "\nmove ");
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "tellics ptell sit (I am in trouble)\n"), 1) << text;
    EXPECT_EQ(countOf(text, "Found move: "), 2) << text;
    EXPECT_EQ(text.find("I am mated"), std::string::npos) << text;
    const std::string line = engine.takeUntil("\n");
    const std::string first = line.substr(0, line.size() - 1);
    ASSERT_TRUE(legalAfter(false, {"d2d3", "h7h6", "g1f3", "f7f5", "f3e5"}, first)) << first;
    // The search after the request stops at its first mate score, shallower
    // than the one before it: the move played is the deeper search's.
    static const std::regex found("Found move: (\\S+) [-+]\\d+ fply: (\\d+) ");
    std::vector<std::pair<std::string, int>> passes;
    for (std::sregex_iterator it(text.begin(), text.end(), found), end; it != end; ++it)
        passes.emplace_back((*it)[1], std::stoi((*it)[2]));
    ASSERT_EQ(passes.size(), 2u) << text;
    EXPECT_LT(passes[1].second, passes[0].second) << text;
    EXPECT_EQ(first, passes[0].first) << text;

    // The threat passes: the partner hears that it may go on.
    text = sendAndTakeUntil("holding [] []\na2a3\n", "\nmove ");
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "tellics ptell go (I am ok)\n"), 1) << text;
    EXPECT_EQ(text.find("I am in trouble"), std::string::npos) << text;
}

TEST_F(Play, MateWithEveryPieceAtHandIsMatedSitsAndWaitsForGo) {
    engine.exchange(std::string(MATE_THREAT_GAME) + "holding [QRNP] []\n");
    std::string text = sendAndTakeUntil("go\n", "tellics ptell sitting (I am mated)\ntellics ptell go\n");
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_EQ(text.find("I am in trouble"), std::string::npos) << text;
    // It sits until the partner says go, without burning the processor.
    const long before = childCpuMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(childCpuMilliseconds() - before, 300);
    text = engine.exchange("");
    EXPECT_EQ(moveIn(text), "") << text;
    text = sendAndTakeUntil("ptell go\n", "move ", 5000);
    EXPECT_EQ(text.find("<timeout>"), std::string::npos) << text;
}

TEST_F(Play, BughouseOpponentThinkingTenSecondsMakesThePartnerSit) {
    std::string text = sendAndTakeUntil("variant bughouse\nsd 2\nwhite\ngo\n", "\nmove ");
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    const auto moved = std::chrono::steady_clock::now();
    text = engine.takeUntil("tellics ptell sit (my opponent is waiting for something)\n", 15000);
    ASSERT_EQ(text.find("<timeout>"), std::string::npos) << text;
    EXPECT_GE(std::chrono::steady_clock::now() - moved, std::chrono::milliseconds(9500));
    // Once asked, never again in the same wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(engine.exchange("").find("my opponent is waiting"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
