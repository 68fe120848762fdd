/*
 * Checks the precomputed attack, ray and king-zone tables, and the attack and check queries,
 * against squares worked out by hand. Each test begins with startTestGame, and expected sets are
 * written as square names that squares() turns into bitboards. Squares run up the files, eight to
 * a file, so a1 is 0, a8 is 7 and h1 is 56. The checks are non-fatal, so one mismatch does not
 * hide the rest.
 */
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/tables.h"
#include "tests/boardfixture.h"

namespace vantrel {
namespace {

constexpr Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= 1ULL << sq(n);
    return b;
}

class Tables : public ::testing::Test {
protected:
    void SetUp() override { startTestGame(true); }
};

TEST_F(Tables, EncodingsAndMasks) {
    EXPECT_EQ(sq("a1"), 0);
    EXPECT_EQ(sq("a8"), 7);
    EXPECT_EQ(sq("h1"), 56);
    // 39 = 4 * 8 + 7, the square e8, with file and rank counted from zero.
    EXPECT_EQ(fileOf(39), 4);
    EXPECT_EQ(rankOf(39), 7);
    EXPECT_EQ(oneBit[64], 0u);
    EXPECT_EQ(oneBit[63], 1ULL << 63);
    EXPECT_FALSE(isMove(MOVE_END));
    EXPECT_TRUE(isMove(0x7FFFFF));
}

struct BitboardCase {
    const char* what;
    Bitboard actual;
    Bitboard expected;
};

TEST_F(Tables, EntriesMatchTheirGeometry) {
    // The second index of the file table is an occupancy whose bit 2 is rank 3, so 1 << 2 puts a
    // blocker on a3; the attack set includes it but nothing past it. rayTo leaves out its start
    // and includes its target, while beyond begins after the second square and runs to the edge.
    const BitboardCase cases[] = {
        {"file a1 empty", fileAttacks[sq("a1")][0], squares({"a2", "a3", "a4", "a5", "a6", "a7", "a8"})},
        {"file a1 a3 occupied", fileAttacks[sq("a1")][1 << 2], squares({"a2", "a3"})},
        {"rank d4 empty", rankAttacks[sq("d4")][0],
         squares({"a4", "b4", "c4", "e4", "f4", "g4", "h4"})},
        {"a1h8 from a1", diagAttacksA1H8[sq("a1")][0],
         squares({"b2", "c3", "d4", "e5", "f6", "g7", "h8"})},
        {"a8h1 from h1", diagAttacksA8H1[sq("h1")][0],
         squares({"g2", "f3", "e4", "d5", "c6", "b7", "a8"})},
        {"rayTo e1 e8", rayTo[sq("e1")][sq("e8")], squares({"e2", "e3", "e4", "e5", "e6", "e7", "e8"})},
        {"rayTo knight", rayTo[sq("e1")][sq("f3")], squares({"f3"})},
        {"rayTo none", rayTo[sq("e1")][sq("f4")], 0},
        {"beyond e1 e4", beyond[sq("e1")][sq("e4")], squares({"e5", "e6", "e7", "e8"})},
        {"beyond edge", beyond[sq("e1")][sq("e8")], 0},
        {"beyond a1 c3", beyond[sq("a1")][sq("c3")], squares({"d4", "e5", "f6", "g7", "h8"})},
        {"white pawn a2", pawnAttackTable[WHITE][sq("a2")], squares({"b3"})},
        {"black pawn h7", pawnAttackTable[BLACK][sq("h7")], squares({"g6"})},
        {"zone e1", kingZone[sq("e1")][WHITE],
         squares({"d1", "f1", "d2", "e2", "f2", "d3", "e3", "f3", "e1"})},
        {"zone e8 far rank", kingZone[sq("e8")][WHITE], kingAttacks[sq("e8")]},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // Gives the slider that could travel between the two squares, or 0 when they share no line or
    // coincide.
    EXPECT_EQ(lineKind[sq("e1")][sq("e8")], ROOK);
    EXPECT_EQ(lineKind[sq("c1")][sq("h6")], BISHOP);
    EXPECT_EQ(lineKind[sq("e1")][sq("f3")], 0);
    EXPECT_EQ(lineKind[sq("e4")][sq("e4")], 0);
    // Equals the number of squares on the shorter parallel diagonals before this one: 1 + 2 for
    // a3, 1 + 2 + 3 for a5.
    EXPECT_EQ(diagShiftA8H1[sq("a3")], 3);
    EXPECT_EQ(diagShiftA1H8[sq("a5")], 6);
}

TEST_F(Tables, AttackQueriesInTheStartPosition) {
    const Board& b = GameBoard;
    EXPECT_EQ(pieceAttacks(b, ROOK, sq("a1")), squares({"a2", "b1"}));
    EXPECT_EQ(pieceAttacks(b, BISHOP, sq("c1")), squares({"b2", "d2"}));
    EXPECT_EQ(pieceAttacks(b, QUEEN, sq("d1")), squares({"c1", "e1", "c2", "d2", "e2"}));
    EXPECT_EQ(attackersOf(b, sq("f3")), squares({"e2", "g2", "g1"}));
    // Blocked sliders don't count: e3 has the pawns on d2 and f2, but not the bishop behind d2.
    EXPECT_EQ(b.attackCount[WHITE][sq("e3")], 2);
    EXPECT_EQ(b.attackCount[WHITE][sq("f3")], 3);
    EXPECT_EQ(b.attackCount[WHITE][sq("d3")], 2);
    EXPECT_EQ(b.attackCount[WHITE][sq("a3")], 2);
}

TEST_F(Tables, RaysThroughAnEmptySquareOnly) {
    static Board b;
    setupPosition(b, "wKa1 wRe1 bKe8", WHITE, true);
    EXPECT_EQ(raysThrough(b, WHITE, sq("e2")), squares({"e3", "e4", "e5", "e6", "e7", "e8"}));
    setupPosition(b, "wKa1 wRe1 wNe2 bKe8", WHITE, true);
    EXPECT_EQ(raysThrough(b, WHITE, sq("e2")), 0u);
    // The pawn on d1 attacks e2, but only a slider's line carries on through a square.
    setupPosition(b, "wKa1 wNe1 wPd1 bKe8", WHITE, true);
    EXPECT_EQ(raysThrough(b, WHITE, sq("e2")), 0u);
}

struct CheckCase {
    const char* pieces;
    // Also 0 when there is no check at all, as the last case shows.
    int unblockable;
    // Number of checking pieces, so a double check gives 2.
    int checks;
};

TEST_F(Tables, CheckIsUnblockable) {
    const CheckCase cases[] = {
        {"wKe1 bKe8 bNf3", 1, 1},          // knight
        {"wKe1 bKe8 bPd2", 1, 1},          // pawn, always adjacent
        {"wKe1 bKe8 bQe2", 1, 1},          // queen next to the king
        {"wKe1 bKa8 bRe8 bNd3", 1, 2},     // double check
        {"wKe1 bKa8 bRe4", 0, 1},          // rook three squares away
        {"wKe1 bKa8 bRh4", 0, 0},          // no check
    };
    static Board b;
    for (const auto& c : cases) {
        setupPosition(b, c.pieces, WHITE, false);
        EXPECT_EQ(checkIsUnblockable(b), c.unblockable) << c.pieces;
        EXPECT_EQ(inCheck(b, WHITE), c.checks) << c.pieces;
    }
}

}  // namespace
}  // namespace vantrel
