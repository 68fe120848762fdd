// Commands that change the game outside its moves ("holding" in bughouse,
// "white" and "black" in mid-game), followed by moves and take-backs: the
// position must stay exactly what a recomputation from scratch says, and a
// take-back must lead to the position the move was made in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/types.h"
#include "engine/commands.h"
#include "position/legal.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/searchcontrol.h"
#include "tests/boardfixture.h"
#include "tests/stdoutcapture.h"

namespace vantrel {
namespace {

struct ChangeCase {
    const char* name;
    bool crazyhouse;
    std::vector<const char*> lines;  // after "variant" and "force"
    std::string replies;             // everything the lines send
    int ply;                         // of the game afterwards
    Color sideToMove;
    int whiteQueensInHand;
    bool backAtStart;                // the position equals a fresh start position
};

const ChangeCase CHANGE_CASES[] = {
    {"UndoOfADropAfterTheHandGrew", false,
     {"holding [Q] []", "Q@e3", "holding [QQ] []", "undo"}, "", 1, WHITE, 3, false},
    // A seventeenth queen has no key and no place in a hand.
    {"UndoOfADropIntoAFullHandIsRefused", false,
     {"holding [Q] []", "Q@e3", "holding [QQQQQQQQQQQQQQQQ] []", "undo"}, "Cannot undo move\n", 2, BLACK, 16,
     false},
    {"UndoOfABoardMoveAfterTheHandsChanged", false,
     {"e2e4", "holding [PN] [q]", "undo", "holding [] []"}, "", 1, WHITE, 0, true},
    {"SideSwitchAfterADoublePush", true, {"e2e4", "black"}, "", 2, BLACK, 0, false},
    {"UndoAfterTheTurnWasHandedBack", true, {"e2e4", "white", "undo"}, "", 1, WHITE, 0, true},
    {"TwoMovesOfOneSideTakenBack", true, {"e2e4", "white", "d2d4", "undo", "undo"}, "", 1, WHITE, 0, true},
    {"TakeBacksAfterASwitchAtTheStart", true, {"black", "e7e5", "d2d4", "undo", "undo"}, "", 1, BLACK, 0, false},
    // Black stands in check while white is to move: the king is no prey.
    {"KingCannotBeCaptured", true, {"e2e4", "f7f6", "d1h5", "white", "h5e8", "Qxe8"},
     "Illegal move: h5e8\nIllegal move: Qxe8\n", 4, WHITE, 0, false},
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class GameChanges : public ::testing::TestWithParam<ChangeCase> {
protected:
    void TearDown() override {
        gameState = GameState();
        partnerState = PartnerState();
        searchControl = SearchControl();
    }
};

TEST_P(GameChanges, KeepThePositionExact) {
    const ChangeCase& c = GetParam();
    startTestGame(c.crazyhouse);
    static Board start;
    start = GameBoard;
    StdoutCapture setup;
    executeCommand(c.crazyhouse ? "variant crazyhouse" : "variant bughouse");
    executeCommand("force");
    setup.text();

    StdoutCapture out;
    for (const char* line : c.lines) {
        executeCommand(line);
        ASSERT_TRUE(boardIsConsistent(GameBoard)) << "after " << line;
    }
    EXPECT_EQ(out.text(), c.replies);
    EXPECT_EQ(GameBoard.ply, c.ply);
    EXPECT_EQ(GameBoard.sideToMove, c.sideToMove);
    EXPECT_EQ(GameBoard.holdings[WHITE][QUEEN], c.whiteQueensInHand);
    if (c.backAtStart) {
        EXPECT_EQ(GameBoard.hashKey, start.hashKey);
        for (Square s = 0; s < 64; ++s) EXPECT_EQ(GameBoard.pieceOn[s], start.pieceOn[s]) << s;
    }
    static Move list[MOVE_LIST_CAPACITY];
    const int n = legalMoves(GameBoard, list);
    for (int i = 0; i < n; ++i) EXPECT_NE(GameBoard.pieceOn[moveTo(list[i])], KING) << std::hex << list[i];
}

std::string caseName(const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, GameChanges, ::testing::ValuesIn(CHANGE_CASES), caseName);

}  // namespace
}  // namespace vantrel
