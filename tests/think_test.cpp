/*
 * Runs think and ponder on real positions and checks the move they hand back, the text they print
 * and the state they leave behind. Most tests play a short opening on GameBoard and then search.
 * To act in the middle of a search they hang a function on searchState.nodeObserver, which runs
 * commands, counts restarts or stops the search. These observers take no context of their own, so
 * they share globals with the tests, which must reset them before think and remove the observer
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "board/history.h"
#include "engine/commands.h"
#include "engine/parameters.h"
#include "position/legal.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/think.h"
#include "tests/boardfixture.h"
#include "tests/rownames.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

// A crazyhouse game a few moves in, with the engine to move.
void startGameWithEngineToMove(bool crazyhouse) {
    startTestGame(crazyhouse);
    static const char* const opening[] = {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "g1f3"};
    for (const char* m : opening) make(GameBoard, moveFromText(GameBoard, m));
    // Seven half-moves have been played, so Black is to move and the engine plays Black. In
    // crazyhouse each side now holds one pawn.
    GameBoard.engineColor = GameBoard.sideToMove;
    prepareSearch();
    // A test that needs another depth sets sd after this call, or this 4 would replace it.
    searchParams.sd = 4;
}

// Steps on by one character after a match, so overlapping matches count separately: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The seeded counts stand for an earlier search. One pass adds exactly 1000 and 500 to the totals
// and cuts the history count to a fifth, 1000 to 200. A second pass would show, since ageing again
// would give 40 and the first pass's nodes would be added to the totals.
TEST(Think, OneCrazyhousePassResetsCountersAndAgesHistory) {
    startGameWithEngineToMove(true);
    searchCounters.nodeCount = 1000;
    searchCounters.quiesceCount = 500;
    searchTotals.totalNodes = searchTotals.totalQuiesces = 0;
    // No search ever records a king drop, so only the ageing touches this count.
    moveHistoryTables.historyCount[sq("e4")][KING][WHITE][1] = 1000;
    OutputCapture out;
    Move m = MOVE_END;
    think(m);
    const std::string text = out.text();
    EXPECT_TRUE(isLegalMove(GameBoard, m));
    EXPECT_EQ(searchTotals.totalNodes, 1000u);
    EXPECT_EQ(searchTotals.totalQuiesces, 500u);
    EXPECT_GT(searchCounters.nodeCount, 0u);
    EXPECT_LT(searchCounters.nodeCount, 1000000u);
    EXPECT_EQ(moveHistoryTables.historyCount[sq("e4")][KING][WHITE][1], 200u);
    EXPECT_EQ(countOf(text, "Found move: "), 1);
}

// Commands run from inside the search, as the input polls run them.
struct MidSearchCommand {
    const char* name;
    // Run in order up to the first nullptr, at most three.
    const char* lines[3];
    bool crazyhouse;
    bool moveExpected;
};

const char* const* pendingLines = nullptr;
int nodesSeen = 0;
bool searchBoardUntouched = true;
Board beforeCommands;

// Compares the position, hands, attack counts and material, not the whole struct; clocks, for
// example, are not part of it.
bool sameBoard(const Board& a, const Board& b) {
    return a.hashKey == b.hashKey && a.ply == b.ply && a.sideToMove == b.sideToMove &&
           std::memcmp(a.pieceOn, b.pieceOn, sizeof a.pieceOn) == 0 &&
           std::memcmp(a.holdings, b.holdings, sizeof a.holdings) == 0 &&
           std::memcmp(a.attackCount, b.attackCount, sizeof a.attackCount) == 0 && a.material == b.material;
}

void runPendingLinesOnce(int, int, int, int, int) {
    // The count goes on past 300, so the commands run once per test. At that point SearchBoard
    // stands somewhere inside the search's line, and a command that changed it would spoil the
    // moves still to be taken back.
    if (++nodesSeen != 300 || pendingLines == nullptr) return;
    copyBoard(SearchBoard, beforeCommands);
    for (int i = 0; i < 3 && pendingLines[i]; ++i) executeCommand(pendingLines[i]);
    searchBoardUntouched = sameBoard(SearchBoard, beforeCommands);
}

// Undo takes back g1f3 and leaves White to move. With a2a3 after it Black is to move again, but in
// another position, so the move found for the old one must not come out even if it happens to be
// legal.
const MidSearchCommand MID_SEARCH_COMMANDS[] = {
    {"undo", {"undo", nullptr, nullptr}, true, false},
    {"remove", {"remove", nullptr, nullptr}, true, false},
    {"undo and another move", {"undo", "a2a3", nullptr}, true, false},
    // Force mode asks for a new search, which then answers the new position.
    {"force, undo and another move", {"force", "undo", "a2a3"}, true, true},
    {"new game", {"variant crazyhouse", nullptr, nullptr}, true, false},
    {"clocks", {"time 3000", "otim 2000", nullptr}, true, true},
    {"holdings in bughouse", {"holding [QN] [p]", nullptr, nullptr}, false, true},
};

class CommandDuringThink : public ::testing::TestWithParam<MidSearchCommand> {};

TEST_P(CommandDuringThink, LeavesSearchBoardAloneAndNeverReturnsAStaleMove) {
    const MidSearchCommand& c = GetParam();
    startGameWithEngineToMove(c.crazyhouse);
    searchParams.sd = 8;
    Board& g = GameBoard;
    nodesSeen = 0;
    // Starts as false, so the test cannot pass unless the observer really made its comparison.
    searchBoardUntouched = false;
    pendingLines = c.lines;
    searchState.nodeObserver = runPendingLinesOnce;
    OutputCapture out;
    Move m = MOVE_END;
    think(m);
    searchState.nodeObserver = nullptr;
    pendingLines = nullptr;
    out.text();
    ASSERT_GE(nodesSeen, 300);
    EXPECT_TRUE(searchBoardUntouched);
    EXPECT_EQ(isMove(m), c.moveExpected);
    if (isMove(m)) {
        // Checked against the game as the commands left it, not as it stood when think began.
        EXPECT_TRUE(isLegalMove(g, m));
    }
    EXPECT_TRUE(boardIsConsistent(SearchBoard));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandDuringThink, ::testing::ValuesIn(MID_SEARCH_COMMANDS),
                         [](const auto& test) {
                             // Test names may hold only letters, digits and underscores: "undo and
                             // another move" becomes "undo_and_another_move". The cast keeps
                             // isalnum from getting a negative value.
                             std::string name = test.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

int passes = 0, lastIteration = 0;
const char* thinkAgainLines[2] = {nullptr, nullptr};

void countPasses(int, int, int, int height, int) {
    // A restart shows as a fall of the iteration at height 1: the run 1, 2, 3, 1, 2 counts one. So
    // passes holds the restarts, and the test adds 1 for the first search.
    if (height == 1 && searchState.iteration < lastIteration) ++passes;
    if (height == 1) lastIteration = searchState.iteration;
    // nodesSeen runs on through a repeated search, so "go" is given once and does not ask for yet
    // another search.
    if (++nodesSeen == 300)
        for (const char* line : thinkAgainLines)
            if (line) executeCommand(line);
}

struct ThinkAgainCase {
    const char* first;
    const char* second;
    int passes;
    int summaries;  // a search that is to be repeated reports nothing
};

class ThinkAgain : public ::testing::TestWithParam<ThinkAgainCase> {};

TEST_P(ThinkAgain, GoSearchesAgainUnlessToldToMoveNow) {
    const ThinkAgainCase& c = GetParam();
    startGameWithEngineToMove(true);
    searchParams.sd = 6;
    nodesSeen = passes = lastIteration = 0;
    thinkAgainLines[0] = c.first;
    thinkAgainLines[1] = c.second;
    searchState.nodeObserver = countPasses;
    OutputCapture out;
    Move m = MOVE_END;
    think(m);
    searchState.nodeObserver = nullptr;
    const std::string text = out.text();
    EXPECT_EQ(passes + 1, c.passes);
    EXPECT_TRUE(isLegalMove(GameBoard, m));
    EXPECT_EQ(countOf(text, "Found move: "), c.summaries);
}

// "go" alone repeats the search, and only the second one reports. With "?" after it the repeat is
// called off, yet the first search still prints no summary, though its move must be legal.
INSTANTIATE_TEST_SUITE_P(Cases, ThinkAgain,
                         ::testing::Values(ThinkAgainCase{"go", nullptr, 2, 1}, ThinkAgainCase{"go", "?", 1, 0}),
                         [](const auto& row) { return vantrel::rowName(std::string(row.param.first) + " " + (row.param.second ? row.param.second : ""), row.index); });

TEST(Ponder, ReportsFromIterationSixUntilInterrupted) {
    startGameWithEngineToMove(true);
    // The opponent is to move, which is the situation ponder works in. The depth limit of 4 is
    // lifted as well, or iterations 6 and 7 would be out of reach.
    GameBoard.engineColor = otherColor(GameBoard.sideToMove);
    searchParams.sd = 0;
    searchState.nodeObserver = [](int, int, int, int, int) {
        if (searchState.iteration >= 7) searchControl.stopSearch = 1;
    };
    OutputCapture out;
    ponder();
    searchState.nodeObserver = nullptr;
    const std::string text = out.text();
    EXPECT_EQ(searchControl.ponderingNow, 0);
    // Exactly two report lines and an empty one: iteration 6 runs in full, and iteration 7 is
    // reported although it was stopped.
    EXPECT_TRUE(std::regex_match(text, std::regex("(pondering [a-h1-8@NBRQ]{4,5} +-?\\d+ \\[ ?-?\\d+- ?-?\\d+\\]\n){2}\n")))
        << text;
    EXPECT_NE(text.find("[ 6-"), std::string::npos) << text;
    EXPECT_NE(text.find("[ 7-"), std::string::npos) << text;
}

// Black's hand is empty, which matters in crazyhouse, where a piece to drop could give him a move.
TEST(Ponder, AnOpponentWithoutMovesRunsOutOfIterationsAndNamesNoMove) {
    // Black is stalemated; the engine plays white and waits for a move that cannot come.
    setupSearchPosition("wKc7 wQb6 bKa8", BLACK, true);
    prepareSearch();
    GameBoard.engineColor = WHITE;
    // No game any more, so the wait for the opponent's move ends at once.
    gameState.gameInProgress = 0;
    OutputCapture out;
    ponder();
    const std::string text = out.text();
    std::string expected;
    // Iterations 6 to 31 give 26 lines, each with blanks in place of a move and a score of 0. The
    // counter then stands at 32, the value that ended the loop.
    for (int iteration = 6; iteration < 32; ++iteration) {
        char line[64];
        std::snprintf(line, sizeof line, "pondering       0 [%2d-%2d]\n", iteration, iteration);
        expected += line;
    }
    EXPECT_EQ(text, expected + "\n");
    EXPECT_EQ(searchState.iteration, 32);
}

}  // namespace
}  // namespace vantrel
