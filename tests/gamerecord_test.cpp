/*
 * Plays short games through playGameMove and takeBackGameMove and checks what the calls leave
 * behind: the text on standard output, the force and in-progress flags, the ply, the position key,
 * the table age and the turn clock. GameBoard, gameState and searchTotals are shared with the
 * engine, so each test begins with startGame, and TearDown resets the flags and the age. Moves
 * that merely lead up to a case go through play.
 */
#include "engine/gamerecord.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/notation.h"
#include "search/gamestate.h"
#include "tests/boardfixture.h"
#include "tests/stdoutcapture.h"

namespace vantrel {
namespace {

// A game in progress that the engine follows, with the table age at zero.
class GameRecord : public ::testing::Test {
protected:
    // The flags are set after startTestGame so that they hold whatever that call leaves in them.
    void startGame(bool crazyhouse) {
        startTestGame(crazyhouse);
        gameState.forceMode = 0;
        gameState.analyzeMode = 0;
        gameState.gameInProgress = 1;
        searchTotals.hashAge = 0;
    }
    // Plays coordinate texts as the interface's moves; false at the first refusal.
    static bool play(std::initializer_list<const char*> texts) {
        // Texts are parsed one at a time, since each is read against the position the moves before
        // it led to.
        for (const char* t : texts)
            if (playGameMove(GameBoard, parseMove(GameBoard, t), 0) != 0) return false;
        return true;
    }
    void TearDown() override { gameState = GameState(); searchTotals.hashAge = 0; }
};

TEST_F(GameRecord, InterfaceMateOnWhiteIsAnnounced) {
    startGame(true);
    ASSERT_TRUE(play({"f2f3", "e7e5", "g2g4"}));
    StdoutCapture out;
    // The last argument 0 marks an interface move, so the result stands alone; with 1, as in the
    // next test, "move h5f7" goes out before it.
    ASSERT_EQ(playGameMove(GameBoard, parseMove(GameBoard, "d8h4"), 0), 0);
    EXPECT_EQ(out.text(), "0-1 {Black Mates}\n");
    EXPECT_EQ(gameState.forceMode, 1);
    EXPECT_EQ(gameState.gameInProgress, 0);
}

TEST_F(GameRecord, EngineMateOnBlackIsSentThenAnnounced) {
    startGame(true);
    ASSERT_TRUE(play({"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6"}));
    StdoutCapture out;
    ASSERT_EQ(playGameMove(GameBoard, parseMove(GameBoard, "h5f7"), 1), 0);
    EXPECT_EQ(out.text(), "move h5f7\n1-0 {White Mates}\n");
    EXPECT_EQ(gameState.forceMode, 1);
    EXPECT_EQ(gameState.gameInProgress, 0);
}

// The same mate can be parried in bughouse by a piece the partner might send.
TEST_F(GameRecord, BlockableBughouseMateIsNoMate) {
    // Same moves as the first test. The queen on h4 checks e1 through g3 and f2, both empty, so a
    // dropped piece could block.
    startGame(false);
    ASSERT_TRUE(play({"f2f3", "e7e5", "g2g4"}));
    StdoutCapture out;
    ASSERT_EQ(playGameMove(GameBoard, parseMove(GameBoard, "d8h4"), 0), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(gameState.forceMode, 0);
    EXPECT_EQ(gameState.gameInProgress, 1);
}

TEST_F(GameRecord, AnalyzeModeMateIsSilent) {
    startGame(true);
    gameState.analyzeMode = 1;
    ASSERT_TRUE(play({"f2f3", "e7e5", "g2g4"}));
    StdoutCapture out;
    ASSERT_EQ(playGameMove(GameBoard, parseMove(GameBoard, "d8h4"), 0), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(gameState.forceMode, 0);
    EXPECT_EQ(gameState.gameInProgress, 1);
}

TEST_F(GameRecord, TakeBackAfterMateLeavesGameEnded) {
    startGame(true);
    StdoutCapture out;
    ASSERT_TRUE(play({"f2f3", "e7e5", "g2g4", "d8h4"}));
    // The take-back neither prints again nor revives the game: the flags stay as the mate set
    // them.
    ASSERT_EQ(takeBackGameMove(GameBoard), 0);
    EXPECT_EQ(gameState.forceMode, 1);
    EXPECT_EQ(gameState.gameInProgress, 0);
    EXPECT_EQ(out.text(), "0-1 {Black Mates}\n");
}

TEST_F(GameRecord, PlyFollowsMovesAndTakeBacks) {
    startGame(true);
    const std::uint64_t startKey = GameBoard.hashKey;
    ASSERT_TRUE(play({"e2e4", "e7e5"}));
    // A game starts at ply 1, so two moves give 3. The refused third take-back must not lower the
    // age either.
    EXPECT_EQ(GameBoard.ply, 3);
    EXPECT_EQ(takeBackGameMove(GameBoard), 0);
    EXPECT_EQ(takeBackGameMove(GameBoard), 0);
    EXPECT_EQ(GameBoard.ply, 1);
    EXPECT_EQ(GameBoard.hashKey, startKey);
    EXPECT_EQ(searchTotals.hashAge, 0);
    EXPECT_EQ(takeBackGameMove(GameBoard), -1);
    EXPECT_EQ(GameBoard.ply, 1);
    EXPECT_EQ(searchTotals.hashAge, 0);
}

TEST_F(GameRecord, BlackToMoveAtStartStillHasNothingToTakeBack) {
    startGame(true);
    // The turn changes without a move being recorded, so the side to move alone cannot tell
    // whether there is something to take back.
    setSideToMove(GameBoard, BLACK);
    EXPECT_EQ(takeBackGameMove(GameBoard), -1);
    EXPECT_EQ(GameBoard.sideToMove, BLACK);
}

TEST_F(GameRecord, IllegalMoveChangesNothing) {
    startGame(true);
    // A time that is read is never negative here, so -1.0 still standing shows that the clock was
    // not restarted.
    GameBoard.moveStartTime = -1.0;
    StdoutCapture out;
    EXPECT_EQ(playGameMove(GameBoard, parseMove(GameBoard, "e2e5"), 1), -1);
    EXPECT_EQ(playGameMove(GameBoard, parseMove(GameBoard, "N@f3"), 1), -1);  // empty hand
    EXPECT_EQ(playGameMove(GameBoard, MOVE_END, 1), -1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(GameBoard.ply, 1);
    EXPECT_EQ(GameBoard.moveStartTime, -1.0);
    EXPECT_EQ(searchTotals.hashAge, 0);
}

TEST_F(GameRecord, MovesRestartTheTurnClock) {
    startGame(true);
    GameBoard.moveStartTime = -1.0;
    ASSERT_TRUE(play({"e2e4"}));
    EXPECT_GE(GameBoard.moveStartTime, 0.0);
    GameBoard.moveStartTime = -1.0;
    ASSERT_EQ(takeBackGameMove(GameBoard), 0);
    EXPECT_GE(GameBoard.moveStartTime, 0.0);
    GameBoard.moveStartTime = -1.0;
    startMoveClock(GameBoard);
    EXPECT_GE(GameBoard.moveStartTime, 0.0);
}

TEST_F(GameRecord, HashAgeWrapsBothWays) {
    startGame(true);
    ASSERT_EQ(takeBackGameMove(GameBoard), -1);
    // The age runs from 0 to 7: seven moves take 5 to 12, which wraps to 4, and a take-back from 0
    // gives 7.
    searchTotals.hashAge = 5;
    ASSERT_TRUE(play({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}));
    EXPECT_EQ(searchTotals.hashAge, 4);
    ASSERT_TRUE(play({"f6g8"}));
    EXPECT_EQ(searchTotals.hashAge, 5);
    searchTotals.hashAge = 0;
    ASSERT_EQ(takeBackGameMove(GameBoard), 0);
    EXPECT_EQ(searchTotals.hashAge, 7);
}

// Knights shuffle until the game has no room left; the refused move changes
// nothing, and the game goes on once a move is taken back.
TEST_F(GameRecord, RefusesMovesPastTheGameLimit) {
    startGame(true);
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    int i = 0;
    while (GameBoard.ply < MAX_GAME_PLY)
        ASSERT_EQ(playGameMove(GameBoard, parseMove(GameBoard, cycle[i++ % 4]), 0), 0);
    const int age = searchTotals.hashAge;
    const std::uint64_t key = GameBoard.hashKey;
    // After the loop i moves have been played, so cycle[i % 4] is the next legal one; only the
    // lack of room can refuse it.
    const Move next = parseMove(GameBoard, cycle[i % 4]);
    StdoutCapture out;
    EXPECT_EQ(playGameMove(GameBoard, next, 1), -1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(GameBoard.ply, MAX_GAME_PLY);
    EXPECT_EQ(GameBoard.hashKey, key);
    EXPECT_EQ(searchTotals.hashAge, age);
    ASSERT_EQ(takeBackGameMove(GameBoard), 0);
    // The move taken back was number i - 1 in the cycle, so that one is replayed, not next.
    EXPECT_EQ(playGameMove(GameBoard, parseMove(GameBoard, cycle[(i - 1) % 4]), 0), 0);
    EXPECT_EQ(GameBoard.ply, MAX_GAME_PLY);
}

}  // namespace
}  // namespace vantrel
