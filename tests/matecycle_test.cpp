// A won crazyhouse game once ended drawn by repetition: with mate entries in
// the table for both positions of a queen-check cycle, the root played the
// stored checks without searching, never the drop that mates at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/commands.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "engine/parameters.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/think.h"
#include "tests/boardfixture.h"
#include "tests/rownames.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

// The game up to 24...Kh7: White to move, a pawn in hand, P@g6 mates.
const char* const GAME[] = {
    "d4",   "d5",   "Nf3",  "Nc6",  "Bf4",   "e6",   "Nc3",  "Bb4",   "e3",   "Ba5",  "Bb5",  "f6",   "Bxc6+",
    "bxc6", "N@a4", "Ne7",  "Rg1",  "Ng6",   "Rb1",  "B@e7", "g3",    "Bxc3+", "Nxc3", "N@e4", "B@d3", "Nxc3",
    "bxc3", "N@e4", "N@a5", "Nxc3", "Nxc6",  "Nxd1", "Bxg6+", "hxg6", "P@f7+", "Kxf7", "Nxd8+", "Bxd8", "N@e5+",
    "fxe5", "Nxe5+", "Kg8", "Q@f7+", "Kh7",  "Qxg6+", "Kg8", "Qf7+",  "Kh7"};

void playTheGame() {
    startTestGame(true);
    prepareSearch();
    for (const char* san : GAME) ASSERT_EQ(playGameMove(GameBoard, parseMove(GameBoard, san), 0), 0) << san;
    GameBoard.engineColor = WHITE;
    gameState.gameInProgress = 1;
    gameState.ponderEnabled = 0;
}

// Stores a result for the position after the listed moves, then takes them back.
void storeAfter(std::initializer_list<const char*> moves, const char* best, int score, int alpha, int beta) {
    int played = 0;
    for (const char* m : moves) {
        ASSERT_EQ(playGameMove(GameBoard, parseMove(GameBoard, m), 0), 0) << m;
        ++played;
    }
    storeHash(GameBoard, 8, best ? parseMove(GameBoard, best) : MOVE_END, score, alpha, beta);
    for (int i = 0; i < played; ++i) ASSERT_EQ(takeBackGameMove(GameBoard), 0);
}

std::string textOf(Move m) {
    char text[MOVE_TEXT_SIZE];
    moveToText(m, text);
    return text;
}

// What a fail-high in an earlier search leaves: the checks are mates too, only
// slower, and a lower bound in the mate range is kept as exact at any depth.
void fillTheTablesAsTheGameDid() {
    storeAfter({}, "Qg6+", 29970, -INFINITE_SCORE, 20000);                          // queen on f7, king h7
    storeAfter({"Qg6+"}, nullptr, -29960, -20000, INFINITE_SCORE);                  // Black in check
    storeAfter({"Qg6+", "Kg8"}, "Qf7+", 29960, -INFINITE_SCORE, 20000);             // queen on g6, king g8
    storeAfter({"Qg6+", "Kg8", "Qf7+"}, nullptr, -29950, -20000, INFINITE_SCORE);  // and round again
}

struct StyleCase {
    const char* name;
    int strong;
};

class MateInTheTable : public ::testing::TestWithParam<StyleCase> {};

TEST_P(MateInTheTable, TheDropThatMatesIsPlayedNotTheStoredCheck) {
    playTheGame();
    gameState.strongStyle = GetParam().strong;
    fillTheTablesAsTheGameDid();
    searchParams.sd = 0;
    clockState.fixedMoveMs = 2000;
    OutputCapture out;
    Move m = MOVE_END;
    think(m);
    const std::string text = out.text();
    EXPECT_EQ(textOf(m), "P@g6") << text;
    EXPECT_GT(searchCounters.nodeCount, 0u) << text;
    EXPECT_EQ(text.find("<already searched>"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Styles, MateInTheTable,
                         ::testing::Values(StyleCase{"Classic", 0}, StyleCase{"Strong", 1}),
                         [](const ::testing::TestParamInfo<StyleCase>& row) { return rowName(row.param.name, row.index); });

// A hint is the move the engine would play: after an analysis its choice, not
// the move of a bound the tree left for the same position.
TEST(Hint, NamesTheAnalysisChoiceNotABoundsMove) {
    startTestGame(true);
    prepareSearch();
    gameState.xboardMode = 1;
    GameBoard.engineColor = WHITE;
    const Move firstTried = parseMove(GameBoard, "b1a3");
    {
        OutputCapture quiet;
        executeCommand("hint");
        storeHash(GameBoard, 4, firstTried, -50, 0, 100);
        executeCommand("hint");
        EXPECT_EQ(quiet.text(), "") << "an upper bound's move is no suggestion";
    }
    gameState.analyzeMode = 1;
    searchParams.sd = 5;
    Move chosen = MOVE_END;
    {
        OutputCapture quiet;
        copyBoard(GameBoard, SearchBoard);
        SearchResult result{};
        rootSearch(32, chosen, result);
    }
    ASSERT_TRUE(isMove(chosen));
    ASSERT_NE(chosen, firstTried);
    // Nor does what the table holds for the position afterwards.
    forgetHash(GameBoard);
    storeHash(GameBoard, 4, firstTried, 10, 0, 100);
    OutputCapture out;
    executeCommand("hint");
    EXPECT_EQ(out.text(), "Hint: " + textOf(chosen) + "\n");
}

}  // namespace
}  // namespace vantrel
