/*
 * Checks the evaluation term by term: king danger, board control, pressure from pieces in hand,
 * the bughouse bonus, then their sum and its printed breakdown. The weights and the partner's
 * state are globals, so the fixture sets known weights before each test and restores the defaults
 * afterwards. Most positions are set up on a board shared by the file; the start position and the
 * random games use GameBoard. Expected values are written as products of counts and weights, so a
 * change of weights has to be followed through in them.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "position/eval.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/boardfixture.h"

namespace vantrel {
namespace {

// Shared scratch board; a test that uses it calls setupPosition first and relies on nothing left
// by another.
Board board;

// Fixed weights, so the expected numbers below can be worked out by hand.
class Eval : public ::testing::Test {
protected:
    void SetUp() override { useWeights(6, 9, 2); }
    // Puts the globals back so that tests run later in the same process do not inherit these
    // weights or flags.
    void TearDown() override {
        evalParams = EvalParams{};
        buildPlacementTables();
        partnerState = PartnerState{};
        gameState.crazyhouseMode = 1;
    }
    // Starts from the defaults, so piece values changed earlier are undone too. The placement
    // tables are rebuilt from the new weights and would otherwise still hold the old ones.
    static void useWeights(int bc, int nk, int de) {
        evalParams = EvalParams{};
        evalParams.bcfactor = bc;
        evalParams.nkfactor = nk;
        evalParams.defactor = de;
        buildPlacementTables();
    }
};

TEST_F(Eval, StartPositionIsLevelForEitherSideToMove) {
    for (bool crazyhouse : {true, false}) {
        startTestGame(crazyhouse);
        // Equal sides must give 0 whoever moves, so a bonus for having the move would fail here.
        for (Color side : {WHITE, BLACK}) {
            setSideToMove(GameBoard, side);
            EXPECT_EQ(eval(GameBoard, partnerFeed()), 0) << crazyhouse << side;
            EXPECT_EQ(kingDanger(GameBoard, WHITE), 0);
            EXPECT_EQ(kingDanger(GameBoard, BLACK), 0);
            EXPECT_EQ(boardControl(GameBoard), 0);
        }
    }
}

// Unattacked zone squares still count, and each square adds a quarter of the
// running total: a plain sum of the squares would give 10, not 17.
TEST_F(Eval, LoneKingDangerDoesNotDependOnPlacementScale) {
    for (int de = 1; de <= 3; ++de) {
        // The expected 17 * 7 = 119 uses only the second weight; the third runs from 1 to 3 and
        // must change nothing.
        setupPosition(board, "wKe1 bKa8", WHITE, true);
        useWeights(6, 7, de);
        EXPECT_EQ(kingDanger(board, WHITE), 17 * 7) << "defactor " << de;
        setupPosition(board, "wKh1 bKe8", WHITE, true);
        useWeights(6, 7, de);
        EXPECT_EQ(kingDanger(board, BLACK), 17 * 7) << "defactor " << de;
    }
}

// The knight on c3 makes the zone lopsided: ascending order gives 24,
// descending order would give 25.
TEST_F(Eval, KingDangerTakesZoneSquaresInAscendingOrder) {
    setupPosition(board, "wKe1 bNc3 bKh8", WHITE, true);
    // The fixture's weight of 9 applies, so the value is 216; descending order would give 225.
    EXPECT_EQ(kingDanger(board, WHITE), 24 * 9);
}

// The file-at-a-time forms against the square-by-square ones, on the
// positions of random games with drops, every placement scale, both kings.
TEST_F(Eval, FileWiseTermsEqualSquareWiseOnes) {
    // The fixed seed makes every run play the same games, so a failure can be repeated from the
    // game and ply printed.
    std::mt19937 random(5);
    static Move moves[MOVE_LIST_CAPACITY];
    for (int de = 1; de <= 3; ++de) {
        useWeights(6, 9, de);
        for (int game = 0; game < 40; ++game) {
            // Even games use crazyhouse rules and odd ones bughouse rules.
            startTestGame(game % 2 == 0);
            for (int ply = 0; ply < 150; ++ply) {
                for (Color c : {WHITE, BLACK})
                    ASSERT_EQ(kingDanger(GameBoard, c), kingDangerBySquares(GameBoard, c)) << game << " " << ply;
                ASSERT_EQ(boardControl(GameBoard), boardControlBySquares(GameBoard));
                const int n = legalMoves(GameBoard, moves);
                // A finished game ends here, which also keeps n from being 0 in the remainder
                // below.
                if (n == 0) break;
                make(GameBoard, moves[random() % n]);
            }
        }
    }
}

struct PressureCase {
    Color holder;
    PieceType kind;
    int value;
    int count;
    int expected;
};
// The expected value is 2 plus one for each full 80 points in hand, at most 12. A knight worth 799
// gives 2 + 9 = 11 and one worth 800 gives 12; a queen at 390 gives 2 + 4 = 6; sixteen pawns at
// 100 would give 22 and are held at 12.
constexpr PressureCase PRESSURE_CASES[] = {
    {WHITE, PAWN, 100, 0, 2},   {WHITE, PAWN, 80, 1, 3},     {BLACK, KNIGHT, 799, 1, 11},
    {BLACK, KNIGHT, 800, 1, 12}, {WHITE, QUEEN, 390, 1, 6},  {WHITE, PAWN, 100, 16, 12},
};

TEST_F(Eval, HoldingsPressureStepsEveryEightyAndStopsAtTwelve) {
    for (const PressureCase& c : PRESSURE_CASES) {
        setupPosition(board, "wKe1 bKe8", WHITE, true);
        evalParams.pieceValues[c.kind] = c.value;
        setHoldingCount(board, c.holder, c.kind, c.count);
        EXPECT_EQ(holdingsPressure(board, c.holder), c.expected) << c.value << " x " << c.count;
        // The other hand is empty and must stay at the base value of 2.
        EXPECT_EQ(holdingsPressure(board, otherColor(c.holder)), 2);
        evalParams = EvalParams{};
    }
}

TEST_F(Eval, BughouseTermCountsKindsMissingFromEachHand) {
    setupPosition(board, "wKe1 bKe8", WHITE, false);
    EXPECT_EQ(bughouseHoldingsBonus(board, partnerFeed()), 0);  // both hands lack everything
    setHoldingCount(board, BLACK, ROOK, 1);
    // The bonus is seen from White: a rook only Black holds costs 200, and a knight only White
    // holds earns 192.
    EXPECT_EQ(bughouseHoldingsBonus(board, partnerFeed()), -200);
    setHoldingCount(board, WHITE, KNIGHT, 1);
    setHoldingCount(board, WHITE, BISHOP, 1);  // bishops never count
    EXPECT_EQ(bughouseHoldingsBonus(board, partnerFeed()), -200 + 192);

    // Taken before the rules change. Crazyhouse has no such term, so the two totals differ by
    // exactly -200 + 192 = -8.
    const int withTerm = eval(board, partnerFeed());
    useCrazyhouseRules(board);
    EXPECT_EQ(bughouseHoldingsBonus(board, partnerFeed()), 0);
    EXPECT_EQ(withTerm - eval(board, partnerFeed()), -8);
    useBughouseRules(board);
    // Each condition that switches the term off is tried alone, so the flags are cleared again in
    // between.
    partnerState.partnerSitting = 1;
    EXPECT_EQ(bughouseHoldingsBonus(board, partnerFeed()), 0);
    partnerState.partnerSitting = 0;
    partnerState.partnerSaidGo = 1;
    EXPECT_EQ(bughouseHoldingsBonus(board, partnerFeed()), 0);
    partnerState.partnerSaidGo = 0;
    EXPECT_EQ(bughouseHoldingsBonus(board, PartnerFeed::Changed), 0);
    EXPECT_EQ(bughouseHoldingsBonus(board, PartnerFeed::Expected), -200 + 192);
}

// e1 king: control 5 squares of files d-f, danger 17; a8 king: no control, danger 7.
TEST_F(Eval, BreakdownShowsTermsFromTheEngineSide) {
    setupPosition(board, "wKe1 bKa8", WHITE, true);
    // Control gives 5 * 6 = 30, White's king costs 17 * 9 * 2 = 306 and Black's gives back 7 * 9 *
    // 2 = 126, together -150. The last factor 2 enters in eval, not in kingDanger.
    EXPECT_EQ(eval(board, partnerFeed()), 30 - 17 * 9 * 2 + 7 * 9 * 2);
    char text[EVAL_BREAKDOWN_SIZE];
    board.engineColor = WHITE;
    evalBreakdown(board, text);
    EXPECT_STREQ(text, "(M: +0 D: +0 C: +30 KW: -306 KB: +126 )");
    // The breakdown follows the engine's colour and turns every sign, although White is still to
    // move.
    board.engineColor = BLACK;
    evalBreakdown(board, text);
    EXPECT_STREQ(text, "(M: +0 D: +0 C: -30 KW: +306 KB: -126 )");
    // eval follows the side to move instead, so the same position is worth +150 to Black.
    setSideToMove(board, BLACK);
    EXPECT_EQ(eval(board, partnerFeed()), -(30 - 17 * 9 * 2 + 7 * 9 * 2));
}

TEST_F(Eval, BreakdownOfAMatedSideIsAHash) {
    for (bool crazyhouse : {true, false}) {
        // The queen gives check from the next square, guarded by her king. No drop can come
        // between, so this is mate under both sets of rules.
        setupPosition(board, "wKh1 bQg2 bKg3", WHITE, crazyhouse);
        char text[EVAL_BREAKDOWN_SIZE];
        evalBreakdown(board, text);
        EXPECT_STREQ(text, "#");
        setSideToMove(board, BLACK);  // the side not in check is not mated
        evalBreakdown(board, text);
        EXPECT_EQ(std::string(text).rfind("(M: ", 0), 0u) << text;
    }
}

}  // namespace
}  // namespace vantrel
