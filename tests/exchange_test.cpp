/*
 * Checks the material score of capture sequences, the ordering of captures built on that score,
 * and the history tables that choose which quiet moves come first. The capture tests put a
 * position on GameBoard, generate into one shared list and let it be sorted in place. The history
 * tests work on global tables that outlive a test, so each calls resetHistory before its checks.
 * recordHistory is given no colour, so the replacement tests set SearchBoard.sideToMove before
 * they record.
 */
#include "search/search.h"
#include "position/exchange.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board/history.h"
#include "board/movegen.h"
#include "tests/boardfixture.h"
#include "tests/movelisttext.h"

namespace vantrel {
namespace {

using Texts = std::vector<std::string>;

Move moveList[MOVE_LIST_CAPACITY];

// The constant must be 64 bits wide, since a plain int could not be shifted to the upper squares.
Bitboard oneBitAt(const char* square) { return 1ULL << squareAt(square); }

struct ExchangeCase {
    const char* name;
    const char* pieces;
    const char* from;
    const char* to;
    int expected;
};
// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const ExchangeCase& c) { return os << c.name; }

class StaticExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(StaticExchange, ScoresBestRecaptureSequence) {
    const ExchangeCase& c = GetParam();
    setupPosition(GameBoard, c.pieces, WHITE, true);
    const Square from = squareAt(c.from);
    // The moving piece is read from the board, so the position must be set up first and the from
    // square must be occupied.
    const Move capture = encodeMove(from, squareAt(c.to), GameBoard.pieceOn[from]);
    EXPECT_EQ(staticExchange(GameBoard, WHITE, capture), c.expected);
}

// Scores are net gains for white. The first case wins a knight (192) and loses a pawn (100),
// giving 92; the queen case wins 100 and loses 390, giving -290. With the bishop behind the pawn,
// white gains 192, loses 100 and regains 100, because the pawn's capture opens the diagonal.
const ExchangeCase EXCHANGE_CASES[] = {
    {"PawnTakesKnightDefendedByPawn", "wKa1 wPd4 bNe5 bPf6 bKh8", "d4", "e5", 92},
    {"QueenTakesPawnDefendedByPawn", "wKa1 wQd1 bPd5 bPe6 bKh8", "d1", "d5", -290},
    {"RookTakesLonePawn", "wKa1 wRa5 bPe5 bKh8", "a5", "e5", 100},
    {"KingDefenceIgnored", "wKa1 wRa5 bPe5 bKe6", "a5", "e5", 100},
    {"RookXRayBehindRook", "wKa1 wRe1 wRe4 bRe5 bRe8 bKh8", "e4", "e5", 200},
    {"KnightTakesKnightDefendedByPawn", "wKa1 wNc4 bNe5 bPf6 bKh8", "c4", "e5", 0},
    {"BishopBehindCapturingPawn", "wKa1 wBb2 wPd4 bNe5 bPf6 bKh8", "d4", "e5", 192},
    // Pawn before queen: NxP PxN and white stops, where QxN first would let RxQ in.
    {"LeastValuableRecapturesFirst", "wKa1 wRe1 wNf3 bPe5 bPd6 bQe8 bKh8", "f3", "e5", -92},
};
INSTANTIATE_TEST_SUITE_P(Ordering, StaticExchange, ::testing::ValuesIn(EXCHANGE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

struct OrderCase {
    const char* name;
    const char* pieces;
    Texts sorted;
    int winning;  // captures scoring at least GOOD_CAPTURE
    // Stays at 0 when every capture loses material or there is none.
    int bestGain;
};
std::ostream& operator<<(std::ostream& os, const OrderCase& c) { return os << c.name; }

class CaptureOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CaptureOrder, SortsBestFirstKeepingTies) {
    const OrderCase& c = GetParam();
    setupPosition(GameBoard, c.pieces, WHITE, true);
    generateCaptures(GameBoard, moveList);
    // A value no case expects, so the check below fails unless orderCaptures writes the entry,
    // even for an empty list.
    GameBoard.bestCaptureGain[GameBoard.ply] = -1;
    const Move* goodEnd = orderCaptures(GameBoard, moveList);
    EXPECT_EQ(listText(moveList), c.sorted);
    // goodEnd points just past the last good capture in the sorted list, so the difference is
    // their number.
    EXPECT_EQ(goodEnd - moveList, c.winning);
    EXPECT_EQ(GameBoard.bestCaptureGain[GameBoard.ply], c.bestGain);
}

// In the first case f4d5 gains 100, loses the knight (192) and regains 100 with the queen: 8. That
// is positive but below GOOD_CAPTURE, so only the three captures worth 100 count.
const OrderCase ORDER_CASES[] = {
    // Generated as a4a7, h4h6, d1d5, f4d5, f4e6 scoring 100, 100, -190, 8, 100.
    {"StableDescending", "wKa1 wQd1 wRa4 wRh4 wNf4 bPa7 bPh6 bPd5 bPe6 bKh8",
     {"a4a7", "h4h6", "f4e6", "f4d5", "d1d5"}, 3, 100},
    {"OnlyLosingCaptures", "wKa1 wQd1 bPd5 bPe6 bKh8", {"d1d5"}, 0, 0},
    {"PromotionToEmptySquareCountsAsKnight", "wKa1 wPb7 bKh8", {"b7b8q", "b7b8n"}, 2, 192},
    {"NoCaptures", "wKa1 wPb2 bKh8", {}, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Ordering, CaptureOrder, ::testing::ValuesIn(ORDER_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CaptureOrderEnPassant, ScoresAKnight) {
    // Black moves first so that the double push goes through make, which leaves white the
    // en-passant capture.
    setupPosition(GameBoard, "wKe1 wPe5 wRa1 bPd7 bPa6 bKe8", BLACK, true);
    make(GameBoard, encodeMove(squareAt("d7"), squareAt("d5"), PAWN));
    generateCaptures(GameBoard, moveList);
    // a1xa6 wins the pawn (100), e5xd6 is valued as a knight (192).
    ASSERT_EQ(listText(moveList), Texts({"a1a6", "e5d6"}));
    const Move* goodEnd = orderCaptures(GameBoard, moveList);
    EXPECT_EQ(listText(moveList), Texts({"e5d6", "a1a6"}));
    EXPECT_EQ(goodEnd - moveList, 2);
    EXPECT_EQ(GameBoard.bestCaptureGain[GameBoard.ply], 192);
}

TEST(History, ResetPutsCentreInMoveSetsAndEmptiesDropSets) {
    // Gives the reset a counter and a changed set to undo.
    recordHistory(encodeMove(squareAt("g1"), squareAt("f3"), KNIGHT), 8);
    resetHistory();
    for (PieceType t = PAWN; t <= KING; ++t)
        for (Color c : {WHITE, BLACK}) {
            // Index 0 holds targets of board moves, index 1 those of drops.
            EXPECT_EQ(moveHistoryTables.preferredTargets[t][c][0], CENTRE_SQUARES);
            EXPECT_EQ(moveHistoryTables.preferredTargets[t][c][1], 0u);
        }
    EXPECT_EQ(moveHistoryTables.historyCount[squareAt("f3")][KNIGHT][WHITE][0], 0u);
}

// The first member with a smaller count is the lowest square of the pawn move set.
TEST(History, NewSquareEvictsFirstWeakerEntryOfSameColour) {
    resetHistory();
    SearchBoard.sideToMove = WHITE;
    recordHistory(encodeMove(squareAt("g1"), squareAt("f3"), KNIGHT), 8);
    const auto& h = moveHistoryTables;
    EXPECT_EQ(h.historyCount[squareAt("f3")][KNIGHT][WHITE][0], 8u);
    // f3 with count 8 displaces d3, whose count is 0; black's sets stay whole.
    EXPECT_EQ(h.preferredTargets[PAWN][WHITE][0], CENTRE_SQUARES & ~oneBitAt("d3"));
    EXPECT_EQ(h.preferredTargets[KNIGHT][WHITE][0], CENTRE_SQUARES | oneBitAt("f3"));
    EXPECT_EQ(h.preferredTargets[PAWN][BLACK][0], CENTRE_SQUARES);

    // The next newcomer skips the emptied d3 and takes d4 from the pawns.
    recordHistory(encodeMove(DROP_MARK, squareAt("g5"), BISHOP), 4);
    EXPECT_EQ(h.preferredTargets[PAWN][WHITE][0], CENTRE_SQUARES & ~oneBitAt("d3") & ~oneBitAt("d4"));
    EXPECT_EQ(h.preferredTargets[BISHOP][WHITE][1], oneBitAt("g5"));
}

// Each piece type gives up its move targets before its drop targets.
TEST(History, MoveSetScannedBeforeDropSetOfSamePiece) {
    resetHistory();
    SearchBoard.sideToMove = WHITE;
    recordHistory(encodeMove(DROP_MARK, squareAt("g4"), PAWN), 1);
    recordHistory(encodeMove(squareAt("g1"), squareAt("f3"), KNIGHT), 8);
    const auto& h = moveHistoryTables;
    EXPECT_EQ(h.preferredTargets[PAWN][WHITE][1], oneBitAt("g4"));
    // The drop on g4 took d3. The knight then takes d4, although g4's count of 1 is also below 8.
    EXPECT_EQ(h.preferredTargets[PAWN][WHITE][0], CENTRE_SQUARES & ~oneBitAt("d3") & ~oneBitAt("d4"));
}

TEST(History, NoEntryGivesWayToAnEqualCount) {
    resetHistory();
    SearchBoard.sideToMove = BLACK;
    // A count of 0 is not above the 0 of the centre squares, so c6 finds no place.
    recordHistory(encodeMove(squareAt("b8"), squareAt("c6"), KNIGHT), 0);
    EXPECT_EQ(moveHistoryTables.preferredTargets[KNIGHT][BLACK][0], CENTRE_SQUARES);
    EXPECT_EQ(moveHistoryTables.preferredTargets[PAWN][BLACK][0], CENTRE_SQUARES);
}

TEST(History, SquareAlreadyPreferredOnlyCounts) {
    resetHistory();
    SearchBoard.sideToMove = WHITE;
    recordHistory(encodeMove(squareAt("e2"), squareAt("e4"), PAWN), 12);
    EXPECT_EQ(moveHistoryTables.historyCount[squareAt("e4")][PAWN][WHITE][0], 12u);
    for (PieceType t = PAWN; t <= KING; ++t) EXPECT_EQ(moveHistoryTables.preferredTargets[t][WHITE][0], CENTRE_SQUARES);
    ageHistory();
    // Ageing shrinks a counter without clearing it: 12 becomes 2.
    EXPECT_EQ(moveHistoryTables.historyCount[squareAt("e4")][PAWN][WHITE][0], 2u);
}

// The quiet generator reads the sets, so a recorded move moves up in its order.
TEST(History, RecordedMoveLeadsQuietOrder) {
    startTestGame(true);
    resetHistory();
    SearchBoard.sideToMove = WHITE;
    recordHistory(encodeMove(squareAt("g1"), squareAt("f3"), KNIGHT), 8);
    generateQuietMoves(GameBoard, moveList);
    const Texts moves = listText(moveList);
    ASSERT_EQ(moves.size(), 20u);
    // d2d3 is missing from the leading pawn moves because f3 pushed d3 out of the pawn set.
    EXPECT_EQ(Texts(moves.begin(), moves.begin() + 6), Texts({"g1f3", "e2e3", "d2d4", "e2e4", "b1a3", "b1c3"}));
}

}  // namespace
}  // namespace vantrel
