#include <gtest/gtest.h>

#include "engine/learning.h"
#include "position/legal.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "tests/boardfixture.h"
#include "tests/stdoutcapture.h"

namespace vantrel {
namespace {

Move moves[MOVE_LIST_CAPACITY];

// A game of `plies` moves on GameBoard under crazyhouse rules, the engine
// playing `engine`; keys[p] is the position key at ply p.
class Learning : public ::testing::Test {
protected:
    void SetUp() override {
        StdoutCapture quiet;
        ASSERT_EQ(allocateHashTables(MIN_HASH_BYTES), 0);
    }
    void play(int plies, Color engine) {
        startTestGame(true);
        GameBoard.engineColor = engine;
        keys[1] = GameBoard.hashKey;
        for (int p = 1; p <= plies; ++p) {
            const int n = legalMoves(GameBoard, moves);
            ASSERT_GT(n, 0);
            make(GameBoard, moves[(p * 7) % n]);
            keys[GameBoard.ply] = GameBoard.hashKey;
        }
        ASSERT_EQ(GameBoard.ply, plies + 1);
    }
    // The learned value of the position at ply p, or NOT_LEARNED.
    int learned(int p) const {
        const LearnEntry& e = learnSlot(p % 2 ? WHITE : BLACK, keys[p]);
        return e.holds(keys[p]) ? e.learnValue : NOT_LEARNED;
    }
    static constexpr int NOT_LEARNED = 99999;
    std::uint64_t keys[MAX_PLIES];
};

// The position after the engine's last move learns most; every value has
// also lost 1% (truncated) to the decay that follows.
TEST_F(Learning, AWholeGameTeachesThePositionsAfterTheEngineMoves) {
    play(20, WHITE);
    searchTotals.learnHorizon = 0;
    learnFromResult(GameBoard, 120);
    const int expected[] = {119, 107, 98, 89, 81, 73, 66, 60, 54, 49};  // plies 20, 18, ..., 2
    for (int i = 0; i < 10; ++i) EXPECT_EQ(learned(20 - 2 * i), expected[i]) << "ply " << 20 - 2 * i;
    for (int p = 1; p <= 21; p += 2) EXPECT_EQ(learned(p), NOT_LEARNED) << "ply " << p;
    EXPECT_EQ(GameBoard.ply, 1);
    EXPECT_EQ(GameBoard.hashKey, keys[1]);
}

TEST_F(Learning, TheHorizonLimitsWhichPositionsLearn) {
    play(20, WHITE);
    searchTotals.learnHorizon = 10;
    learnFromResult(GameBoard, 120);
    const int expected[] = {119, 96, 77, 62, 50};  // plies 10, 8, ..., 2
    for (int i = 0; i < 5; ++i) EXPECT_EQ(learned(10 - 2 * i), expected[i]) << "ply " << 10 - 2 * i;
    for (int p = 12; p <= 20; p += 2) EXPECT_EQ(learned(p), NOT_LEARNED) << "ply " << p;
}

TEST_F(Learning, AResultAgainstTheFirstDecisiveScoreCountsAThird) {
    struct {
        int horizon, value, expected;
    } cases[] = {{31, -120, -40}, {-31, 120, 40}, {-31, -120, -119}, {31, 120, 119}};
    for (const auto& c : cases) {
        SetUp();
        play(20, WHITE);
        searchTotals.learnHorizon = c.horizon;
        learnFromResult(GameBoard, c.value);
        EXPECT_EQ(learned(20), c.expected) << c.horizon << " " << c.value;
    }
}

TEST_F(Learning, ValuesAccumulateAndDecayOnePercent) {
    play(20, WHITE);
    learnFromResult(GameBoard, 120);
    play(20, WHITE);
    learnFromResult(GameBoard, 120);
    EXPECT_EQ(learned(20), 237);  // (119 + 120) less 1%

    // Only indices where either colour holds a value decay, each from its own value.
    tt.learnTables[WHITE][5].learnValue = 1000;
    tt.learnTables[BLACK][5].learnValue = 0;
    tt.learnTables[WHITE][6].learnValue = -250;
    tt.learnTables[BLACK][6].learnValue = 7;
    startTestGame(true);
    learnFromResult(GameBoard, 120);  // no moves: nothing learned, only the decay
    EXPECT_EQ(tt.learnTables[WHITE][5].learnValue, 990);
    EXPECT_EQ(tt.learnTables[BLACK][5].learnValue, 0);
    EXPECT_EQ(tt.learnTables[WHITE][6].learnValue, -248);
    EXPECT_EQ(tt.learnTables[BLACK][6].learnValue, 7);
}

// A horizon of one ply leaves no step to shrink the value by: the start
// position learns and nothing else does.
TEST_F(Learning, AHorizonOfOnePlyLearnsOnlyTheStartPosition) {
    play(6, BLACK);
    searchTotals.learnHorizon = 1;
    learnFromResult(GameBoard, 120);
    EXPECT_EQ(learned(1), 119);
    for (int p = 2; p <= 7; ++p) EXPECT_EQ(learned(p), NOT_LEARNED) << "ply " << p;
    EXPECT_EQ(GameBoard.ply, 1);
}

TEST_F(Learning, WithoutTablesTheGameIsStillTakenBack) {
    play(6, WHITE);
    {
        StdoutCapture quiet;
        allocateHashTables(0);
    }
    learnFromResult(GameBoard, 120);
    EXPECT_EQ(GameBoard.ply, 1);
    EXPECT_EQ(GameBoard.hashKey, keys[1]);
}

}  // namespace
}  // namespace vantrel
