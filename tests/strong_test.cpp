// The strong style: it finds the drop tactics a crazyhouse game turns on,
// sees repetitions through the game's own positions, and leaves the classic
// search untouched when it is not chosen.
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "engine/parameters.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/strong/strongeval.h"
#include "search/strong/strongroot.h"
#include "search/strong/strongsearch.h"
#include "search/strong/strongtune.h"
#include "search/think.h"
#include "search/timecap.h"
#include "search/worker.h"
#include "tests/boardfixture.h"
#include "tests/rownames.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

struct Hand {
    Color color;
    PieceType piece;
    int count;
};

void giveHand(std::initializer_list<Hand> hands) {
    for (const Hand& h : hands) {
        setHoldingCount(GameBoard, h.color, h.piece, h.count);
        setHoldingCount(SearchBoard, h.color, h.piece, h.count);
    }
}

struct Tactic {
    const char* what;
    const char* pieces;
    Color side;
    std::initializer_list<Hand> hands;
    const char* best;  // nullptr: any move that mates at once
    bool mates;
};

const Tactic TACTICS[] = {
    {"rook drop on the back rank mates", "wKg1 wPf2 wPg2 wPh2 bKg8 bPf7 bPg7 bPh7", WHITE, {{WHITE, ROOK, 1}},
     nullptr, true},
    {"knight drop forks king and rook", "wKg1 wPf2 wPg2 wPh2 bKe8 bRa8 bPe7 bPf7", WHITE, {{WHITE, KNIGHT, 1}},
     "N@c7", false},
    {"queen takes a loose knight", "wKg1 wQd1 wPf2 wPg2 wPh2 bKg8 bNd4 bPf7 bPg7 bPh7", WHITE, {}, "d1d4",
     false},
};

class StrongTactics : public testing::TestWithParam<Tactic> {};

TEST_P(StrongTactics, FindsTheMove) {
    const Tactic& t = GetParam();
    startTestGame(true);
    prepareSearch();
    setupSearchPosition(t.pieces, t.side, true);
    giveHand(t.hands);
    int score = 0;
    const Move m = strongMoveAtDepth(5, score);
    ASSERT_TRUE(isMove(m)) << t.what;
    ASSERT_TRUE(isLegalMove(SearchBoard, m)) << t.what;
    if (t.best) {
        EXPECT_EQ(m, moveFromText(SearchBoard, t.best)) << t.what;
    }
    if (t.mates) {
        make(SearchBoard, m);
        EXPECT_EQ(isCheckmate(SearchBoard), 1) << t.what;
        unmake(SearchBoard);
        EXPECT_EQ(score, MATE_SCORE - 10) << t.what;
    }
    EXPECT_TRUE(boardIsConsistent(SearchBoard)) << t.what;
}

INSTANTIATE_TEST_SUITE_P(Strong, StrongTactics, testing::ValuesIn(TACTICS),
                         [](const auto& row) { return rowName(row.param.what, row.index); });

struct CheckCase {
    const char* what;
    const char* pieces;  // white to move
    PieceType held;      // one of it in White's hand, or EMPTY
    const char* check;
    bool safe;
};

const CheckCase CHECKS[] = {
    {"queen dropped next to a pawn that takes it, however often supported", "wKg1 wRh1 wBf4 bKh8 bPg7", QUEEN,
     "Q@h6", false},
    {"knight dropped where nothing reaches it", "wKg1 bKe8 bPd7 bPf7", KNIGHT, "N@d6", true},
    {"rook dropped next to the king with nothing behind it", "wKg1 bKe8", ROOK, "R@e7", false},
    {"rook dropped next to the king, held by a pawn", "wKg1 wPd6 bKe8", ROOK, "R@e7", true},
    {"knight for knight", "wKg1 wPc5 bKe8 bNb7", KNIGHT, "N@d6", true},
    {"bishop moved with check onto a square a pawn takes", "wKg1 wBe2 bKe8 bPa6", EMPTY, "e2b5", false},
};

class StrongCheckExtension : public testing::TestWithParam<CheckCase> {};

TEST_P(StrongCheckExtension, ExtendsOnlyChecksThatLoseNothing) {
    const CheckCase& c = GetParam();
    startTestGame(true);
    prepareSearch();
    setupSearchPosition(c.pieces, WHITE, true);
    if (c.held != EMPTY) giveHand({{WHITE, c.held, 1}});
    const Move m = moveFromText(SearchBoard, c.check);
    make(SearchBoard, m);
    ASSERT_NE(inCheck(SearchBoard, BLACK), 0) << c.what;
    EXPECT_EQ(strong::checkIsSafe(SearchBoard, m), c.safe) << c.what;
    unmake(SearchBoard);
}

INSTANTIATE_TEST_SUITE_P(Strong, StrongCheckExtension, testing::ValuesIn(CHECKS),
                         [](const auto& row) { return rowName(row.param.what, row.index); });

TEST(StrongSearch, SeesRepetitionsThroughTheGamesOwnPositions) {
    startTestGame(true);
    prepareSearch();
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 4; ++i) {
        copyBoard(GameBoard, SearchBoard);
        strong::prepareStrongRoot(mainWorker);
        EXPECT_FALSE(strong::isRepetition(mainWorker, 0)) << "after " << i << " moves";
        make(GameBoard, moveFromText(GameBoard, moves[i]));
    }
    copyBoard(GameBoard, SearchBoard);
    strong::prepareStrongRoot(mainWorker);
    EXPECT_TRUE(strong::isRepetition(mainWorker, 0));
}

TEST(StrongEval, KingDangerGrowsWithWhatTheOpponentHolds) {
    startTestGame(true);
    setupPosition(GameBoard, "wKg1 wPf2 wPg2 wPh2 bKg8 bPf7 bPg7 bPh7", WHITE, true);
    const int bare = strong::kingSafetyPenalty(GameBoard, WHITE);
    int last = bare;
    // Pawns in front of the king leave a held pawn no checking square.
    for (PieceType t : {KNIGHT, QUEEN}) {
        setHoldingCount(GameBoard, BLACK, t, 1);
        const int now = strong::kingSafetyPenalty(GameBoard, WHITE);
        EXPECT_GT(now, last) << "piece " << t;
        last = now;
    }
    EXPECT_EQ(bare, 0);  // a sheltered king facing an empty hand
    // The position is its own mirror: with the hands swapped and the other
    // side to move, the side to move sees the same score.
    const int white = strong::evaluate(GameBoard);
    setupPosition(SearchBoard, "wKg1 wPf2 wPg2 wPh2 bKg8 bPf7 bPg7 bPh7", BLACK, true);
    for (PieceType t : {KNIGHT, QUEEN}) setHoldingCount(SearchBoard, WHITE, t, 1);
    EXPECT_EQ(strong::evaluate(SearchBoard), white);
}

struct DevelopmentCase {
    const char* pieces;
    Color side;
    int undevelopedMinors;
    bool queenOut;
};

// A queen out early costs per minor still at home; at home, or once the
// minors are out, it costs nothing.
TEST(StrongEval, AnEarlyQueenCostsPerMinorLeftAtHome) {
    const DevelopmentCase cases[] = {
        {"wKe1 wQd1 wNb1 wNg1 wBc1 wBf1 bKe8", WHITE, 4, false},
        {"wKe1 wQh5 wNb1 wNg1 wBc1 wBf1 bKe8", WHITE, 4, true},
        {"wKe1 wQh5 wNb1 wNf3 wBc1 wBf1 bKe8", WHITE, 3, true},
        {"wKe1 wQh5 wNc3 wNf3 wBc4 wBe3 bKe8", WHITE, 0, true},
        {"wKe1 bKe8 bQh4 bNb8 bNg8 bBc8 bBf8", BLACK, 4, true},
        {"wKe1 bKe8 bQd8 bNb8 bNf6 bBc8 bBf8", BLACK, 3, false},
    };
    startTestGame(true);
    for (const DevelopmentCase& c : cases) {
        setupPosition(GameBoard, c.pieces, WHITE, true);
        const int perMinor = strong::strongWeights.undevelopedMinor + (c.queenOut ? strong::strongWeights.earlyQueen : 0);
        const int expected = -c.undevelopedMinors * perMinor;
        EXPECT_EQ(strong::development(GameBoard, c.side), expected) << c.pieces;
    }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(StrongTime, BudgetsStayWithinTheClocksCap) {
    const struct {
        int clockMs, incrementMs;
    } cases[] = {{60000, 0}, {60000, 2000}, {3000, 0}, {400, 0}, {100, 1000}, {0, 0}, {-500, 0}};
    for (const auto& c : cases) {
        startTestGame(true);
        prepareSearch();
        SearchBoard = GameBoard;
        SearchBoard.engineColor = WHITE;
        SearchBoard.clockMs[WHITE] = c.clockMs;
        clockState.clockKnown = 1;
        clockState.incrementMs = c.incrementMs;
        const strong::StrongTime t = strong::allotStrongTime();
        const double cap = clockCapMs(c.clockMs, c.incrementMs);
        EXPECT_DOUBLE_EQ(clockState.moveTimeCap, cap) << c.clockMs;
        EXPECT_LE(t.hardMs, cap) << c.clockMs;
        EXPECT_LE(t.softMs, t.hardMs) << c.clockMs;
        EXPECT_GE(t.softMs, 0) << c.clockMs;
    }
    // Longer clocks give more time, and the increment is spent too.
    SearchBoard.clockMs[WHITE] = 60000;
    clockState.incrementMs = 0;
    const double plain = strong::allotStrongTime().softMs;
    clockState.incrementMs = 2000;
    EXPECT_GT(strong::allotStrongTime().softMs, plain);
    SearchBoard.clockMs[WHITE] = 30000;
    clockState.incrementMs = 0;
    EXPECT_LT(strong::allotStrongTime().softMs, plain);
    // A fixed time per move ("st") is spent whole, but never past the cap.
    clockState.fixedMoveMs = 2000;
    EXPECT_DOUBLE_EQ(strong::allotStrongTime().hardMs, 2000);
    SearchBoard.clockMs[WHITE] = 5000;
    EXPECT_DOUBLE_EQ(strong::allotStrongTime().hardMs, clockCapMs(5000, 0));
    clockState = ClockState{};
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The style chosen by command is the search think runs: the classic root
// stops at the first iteration that scores a mate, the strong one searches on
// until the depth covers the mate or reaches the depth limit.
TEST(StrongStyle, ThinkRunsTheChosenSearch) {
    for (int strongStyle : {0, 1}) {
        startTestGame(true);
        prepareSearch();
        setupSearchPosition("wKg1 wPf2 wPg2 wPh2 bKg8 bPf7 bPg7 bPh7", WHITE, true);
        giveHand({{WHITE, ROOK, 1}});
        GameBoard.engineColor = WHITE;
        gameState.strongStyle = strongStyle;
        searchParams.sd = 3;
        Move m = MOVE_END;
        std::string text;
        {
            OutputCapture out;
            think(m);
            text = out.text();
        }
        gameState.strongStyle = 0;
        ASSERT_TRUE(isMove(m)) << strongStyle;
        make(GameBoard, m);
        EXPECT_EQ(isCheckmate(GameBoard), 1) << strongStyle;
        EXPECT_NE(text.find(strongStyle ? "+29990 fply: 2" : "+29990 fply: 0"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vantrel
