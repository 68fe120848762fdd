/*
 * Runs the move generators on small positions and compares their output, as move texts, with lists
 * written out by hand. The comparison is exact in content and order, so a change in generation
 * order fails here even if the same moves come out. A test sets up the global GameBoard, then
 * generate fills the shared moveList, checks its end mark and turns it into texts. Several
 * expected lists contain king moves that would be illegal, which shows what a caller of those
 * generators still has to test.
 */
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/history.h"
#include "position/setup.h"
#include "tests/boardfixture.h"
#include "tests/movelisttext.h"

namespace vantrel {
namespace {

using Texts = std::vector<std::string>;
using Generator = int (*)(Board&, Move*);

Move moveList[MOVE_LIST_CAPACITY];

// These give the generators one plain signature, so that a table row can hold any of them as a
// function pointer.
int captures(Board& b, Move* l) { return generateCaptures(b, l); }
int underPromotions(Board& b, Move* l) { return generateUnderPromotions(b, l); }
int quietMoves(Board& b, Move* l) { return generateQuietMoves(b, l); }
int evasionCaptures(Board& b, Move* l) { return generateEvasionCaptures(b, l); }
int evasionBlocks(Board& b, Move* l) { return generateEvasionBlocks(b, l); }
int contactChecks(Board& b, Move* l) { return generateContactChecks(b, l); }

// Runs a generator over a list full of stale words, as the search's lists are,
// and checks that the count matches the end mark.
Texts generate(Generator gen) {
    // Refilled on each call, or the end mark of an earlier, shorter list could stand in for one
    // the generator failed to write.
    for (Move& w : moveList) w = 0x123456;
    const int n = gen(GameBoard, moveList);
    EXPECT_FALSE(isMove(moveList[n])) << "no end mark after " << n << " moves";
    return listText(moveList, n);
}

struct Hand {
    Color colour;
    PieceType piece;
    int count;
};

// expected is in generation order, with drops written "N@c7" and promotions ending in the new
// piece's letter.
struct GenCase {
    const char* name;
    const char* pieces;
    Color side;
    std::vector<Hand> hand;
    Generator gen;
    Texts expected;
};
// Lets a failing case print its name in place of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const GenCase& c) { return os << c.name; }

// History left by an earlier test must not carry over, because the expected lists depend on exact
// order. Hands are filled after the position is set up.
void setUp(const GenCase& c) {
    setupPosition(GameBoard, c.pieces, c.side, true);
    resetHistory();
    for (const Hand& h : c.hand) setHoldingCount(GameBoard, h.colour, h.piece, h.count);
}

class GeneratedOrder : public ::testing::TestWithParam<GenCase> {};

TEST_P(GeneratedOrder, ListsMovesInGenerationOrder) {
    setUp(GetParam());
    EXPECT_EQ(generate(GetParam().gen), GetParam().expected);
}

// Plain captures include king captures of defended pieces: e1e2 takes a knight that the rook on e7
// covers. Evasion captures do test this, so with knights on d2 and f2 only f2 is taken, the pawn
// on c3 guarding d2. King steps are tested with the king still on its square: with a rook on a8
// and the king on e8, f8 looks free because the king itself blocks the line. Two knights in hand
// still list each drop square once.
const GenCase ORDER_CASES[] = {
    {"PromotionsQueenThenKnightPushesFirst", "wKe1 wPb7 bRa8 bKh8", WHITE, {}, captures,
     {"b7b8q", "b7a8q", "b7b8n", "b7a8n"}},
    {"UnderPromotionsRookThenBishop", "wKe1 wPb7 bRa8 bKh8", WHITE, {}, underPromotions,
     {"b7b8r", "b7a8r", "b7b8b", "b7a8b"}},
    {"BlackPromotionsFramePlainPawnCaptures", "wKh1 wNb1 wBd1 wPf4 bPc2 bPg5 bKh8", BLACK, {}, captures,
     {"c2c1q", "c2b1q", "c2d1q", "g5f4", "c2c1n", "c2b1n", "c2d1n"}},
    {"PieceGroupsThenPawnsThenDefendedKingCapture",
     "wKe1 wBc4 wRa1 wQd1 wNc3 wPb2 bPa3 bPd5 bNe2 bRe7 bKh8", WHITE, {}, captures,
     {"c4d5", "c4e2", "a1a3", "d1d5", "d1e2", "c3d5", "c3e2", "b2a3", "e1e2"}},
    {"EdgePawnsCaptureInwardTowardsAFileFirst", "wKe1 wPa4 wPh4 bPb5 bPg5 bKe8", WHITE, {}, captures,
     {"h4g5", "a4b5"}},
    {"KnightDropChecksFromUnguardedSquaresOnce", "wKe1 bKe8", WHITE, {{WHITE, KNIGHT, 2}}, contactChecks,
     {"N@c7", "N@d6", "N@f6", "N@g7"}},
    {"ContactChecksByMovesThenDrops", "wKa1 wQd5 wNe5 wNf6 bPg7 bPh7 bKh8", WHITE,
     {{WHITE, QUEEN, 1}, {WHITE, ROOK, 1}, {WHITE, KNIGHT, 1}, {WHITE, BISHOP, 1}, {WHITE, PAWN, 1}},
     contactChecks, {"d5g8", "e5f7", "Q@g8", "R@g8", "N@f7"}},
    {"ContactPawnDropNeedsCover", "wKe1 wRd1 bKe8", WHITE, {{WHITE, PAWN, 1}}, contactChecks,
     {"d1d8", "P@d7"}},
    {"EvasionsBishopTakesOrBlocksRook", "wKe1 wBb5 bRe8 bKh8", WHITE, {}, evasionCaptures, {"b5e8"}},
    {"EvasionBlocksThenSafeKingSteps", "wKe1 wBb5 bRe8 bKh8", WHITE, {}, evasionBlocks,
     {"b5e2", "e1d1", "e1d2", "e1f1", "e1f2"}},
    {"DropsInterposeInBlockOrder", "wKe1 bRe5 bKh8", WHITE, {{WHITE, PAWN, 1}, {WHITE, QUEEN, 1}},
     evasionBlocks, {"P@e2", "P@e3", "P@e4", "Q@e2", "Q@e3", "Q@e4", "e1d1", "e1d2", "e1f1", "e1f2"}},
    // A pawn never goes to the first or last rank, also not to block a check there.
    {"PawnDropsNeverBlockOnTheBackRanks", "wKa1 bRh1 bKh8", WHITE, {{WHITE, PAWN, 1}, {WHITE, KNIGHT, 1}},
     evasionBlocks, {"N@b1", "N@c1", "N@d1", "N@e1", "N@f1", "N@g1", "a1a2", "a1b2"}},
    {"BlackPawnDropsNeverBlockOnTheBackRanks", "wKh1 wRa8 bKe8", BLACK, {{BLACK, PAWN, 1}, {BLACK, KNIGHT, 1}},
     evasionBlocks, {"N@b8", "N@c8", "N@d8", "e8d7", "e8e7", "e8f7", "e8f8"}},  // f8 refused after make
    {"KnightCheckHasNoBlocks", "wKe1 wRd7 bNd3 bKh8", WHITE, {{WHITE, QUEEN, 1}}, evasionBlocks,
     {"e1d1", "e1d2", "e1e2", "e1f1"}},
    {"KnightCheckerCaptured", "wKe1 wRd7 bNd3 bKh8", WHITE, {}, evasionCaptures, {"d7d3"}},
    {"DoubleCheckOnlyKingCaptures", "wKe1 wQa3 bRe8 bNd3 bBf1 bKh8", WHITE, {}, evasionCaptures, {"e1f1"}},
    {"DoubleCheckOnlyKingSteps", "wKe1 wQa3 bRe8 bNd3 bBf1 bKh8", WHITE, {{WHITE, ROOK, 1}}, evasionBlocks,
     {"e1d1", "e1d2"}},
    {"KingTakesOnlyUndefendedNeighbours", "wKe1 bRe5 bNd2 bPc3 bNf2 bKh8", WHITE, {}, evasionCaptures,
     {"e1f2"}},
    {"PinnedCapturerLeftOut", "wKe1 wNd2 wBg2 bBb4 bRe4 bKh8", WHITE, {}, evasionCaptures, {"g2e4"}},
    {"LastRankRecapturePromotesTwice", "wKe8 wPb7 wNc7 bRa8 bKh1", WHITE, {}, evasionCaptures,
     {"c7a8", "b7a8q", "b7a8n"}},
};
INSTANTIATE_TEST_SUITE_P(Generators, GeneratedOrder, ::testing::ValuesIn(ORDER_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CaptureGenerator, StartPositionHasNoCaptures) {
    startTestGame(true);
    moveList[0] = 0;
    EXPECT_EQ(generateCaptures(GameBoard, moveList), 0);
    EXPECT_FALSE(isMove(moveList[0]));
}

// The double push is made on the board, not set up, because make is what records d6 as the en
// passant square.
TEST(CaptureGenerator, EnPassantAfterDoublePush) {
    setupPosition(GameBoard, "wKe1 wPe5 bPd7 bKe8", BLACK, true);
    make(GameBoard, encodeMove(squareAt("d7"), squareAt("d5"), PAWN));
    EXPECT_EQ(generate(captures), Texts({"e5d6"}));
}

// The capture of the checking pawn by en passant is not an evasion the
// search tries; the legal-move list still has it.
TEST(EvasionGenerator, EnPassantOfCheckingPawnLeftOut) {
    // After d7d5 the pawn attacks the king on e4. The king may take it, as nothing defends d5,
    // while e5d6 would also remove the checker but is not in this list.
    setupPosition(GameBoard, "wKe4 wPe5 bPd7 bKh8", BLACK, true);
    make(GameBoard, encodeMove(squareAt("d7"), squareAt("d5"), PAWN));
    ASSERT_NE(inCheck(GameBoard, WHITE), 0);
    EXPECT_EQ(generate(evasionCaptures), Texts({"e4d5"}));
}

// The d and e pawns come first, single steps before double ones, then the knights, then the other
// pawns in the same pattern: 4 + 4 + 12 = 20 moves.
TEST(QuietGenerator, StartPositionCentreFirst) {
    startTestGame(true);
    resetHistory();
    EXPECT_EQ(generate(quietMoves),
              Texts({"d2d3", "e2e3", "d2d4", "e2e4", "b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                     "f2f3", "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "f2f4", "g2g4", "h2h4"}));
}

TEST(QuietGenerator, DropsOnceOnEachEmptySquarePawnsOffBackRanks) {
    setupPosition(GameBoard, "wKe1 bKe8", WHITE, true);
    resetHistory();
    setHoldingCount(GameBoard, WHITE, PAWN, 1);
    setHoldingCount(GameBoard, WHITE, KNIGHT, 2);
    // Built in the generator's order: 48 pawn drops on ranks 2 to 7, 62 knight drops on every
    // square but the two kings', then 5 king steps, 115 in all. The second knight in hand adds
    // nothing.
    Texts expected;
    for (Square s = 0; s < 64; ++s)
        if (rankOf(s) != 0 && rankOf(s) != 7 && s != squareAt("e1") && s != squareAt("e8"))
            expected.push_back("P@" + squareText(s));
    for (Square s = 0; s < 64; ++s)
        if (s != squareAt("e1") && s != squareAt("e8")) expected.push_back("N@" + squareText(s));
    for (const char* step : {"e1d1", "e1d2", "e1e2", "e1f1", "e1f2"}) expected.push_back(step);
    EXPECT_EQ(generate(quietMoves), expected);
}

// The first two characters are the square moved from. The pawn's only move is the push to e8, a
// promotion, so nothing in the quiet list may start from e7.
TEST(QuietGenerator, PawnOnSeventhPromotesOnlyInCaptureGenerator) {
    setupPosition(GameBoard, "wKa1 wPe7 bKh8", WHITE, true);
    for (const std::string& m : generate(quietMoves)) EXPECT_NE(m.substr(0, 2), "e7");
}

struct CastleCase {
    const char* name;
    const char* pieces;
    Color side;
    Texts expected;  // the castling words at the end of the quiet list
};
std::ostream& operator<<(std::ostream& os, const CastleCase& c) { return os << c.name; }

class Castling : public ::testing::TestWithParam<CastleCase> {};

TEST_P(Castling, OnlyOverFreeUnattackedPath) {
    setupPosition(GameBoard, GetParam().pieces, GetParam().side, true);
    resetHistory();
    // A right for every rook still in its corner, as make would have left them.
    for (Color c : {WHITE, BLACK}) {
        const int r = c == WHITE ? 0 : 7;
        const Bitboard rooks = GameBoard.pieceBits[ROOK] & GameBoard.occupied[c];
        // Only the side's own rook counts, so a black rook on h1 would give white no right. Index
        // 0 is the queen side and 1 the king side.
        GameBoard.castleRights[c][0] = (rooks & oneBit[makeSquare(0, r)]) != 0;
        GameBoard.castleRights[c][1] = (rooks & oneBit[makeSquare(7, r)]) != 0;
    }
    // The text alone is enough to pick out castling, because in these cases the kings stand on e1
    // and e8 and no other piece could make such a move.
    Texts castles;
    for (const std::string& m : generate(quietMoves))
        if (m == "e1g1" || m == "e1c1" || m == "e8g8" || m == "e8c8") castles.push_back(m);
    EXPECT_EQ(castles, GetParam().expected);
}

// Every square between king and rook must be empty, but only those the king stands on, crosses or
// reaches must be free of attack. The bishop on c5 hits g1 and forbids castling, while the rook on
// h8 hits only h1. On the queen side the knight on a3 hits b1, which the king never touches; from
// b3 it hits c1, where the king would land.
const CastleCase CASTLE_CASES[] = {
    {"BothWingsKingSideFirst", "wKe1 wRa1 wRh1 bKe8", WHITE, {"e1g1", "e1c1"}},
    {"BlackBothWings", "wKe1 bKe8 bRa8 bRh8", BLACK, {"e8g8", "e8c8"}},
    {"CrossedSquareAttacked", "wKe1 wRh1 bBc5 bKe8", WHITE, {}},
    {"RookSquareAttackedDoesNotMatter", "wKe1 wRh1 bRh8 bKe8", WHITE, {"e1g1"}},
    {"QueenSideB1MayBeAttacked", "wKe1 wRa1 bNa3 bKe8", WHITE, {"e1c1"}},
    {"QueenSideC1Attacked", "wKe1 wRa1 bNb3 bKe8", WHITE, {}},
    {"QueenSideB1Occupied", "wKe1 wRa1 wNb1 bKe8", WHITE, {}},
    {"NotOutOfCheck", "wKe1 wRa1 wRh1 bRe5 bKe8", WHITE, {}},
};
INSTANTIATE_TEST_SUITE_P(Quiet, Castling, ::testing::ValuesIn(CASTLE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// The quiet generator does not answer the check: a1b1 leaves the king attacked, and e1e2 keeps it
// on the rook's file. Whoever uses this list must still test the king's safety.
TEST(QuietGenerator, InCheckStillGivesOtherQuietMoves) {
    setupPosition(GameBoard, "wKe1 wRa1 wRh1 bRe5 bKe8", WHITE, true);
    resetHistory();
    const Texts moves = generate(quietMoves);
    EXPECT_NE(std::find(moves.begin(), moves.end(), "a1b1"), moves.end());
    EXPECT_NE(std::find(moves.begin(), moves.end(), "e1e2"), moves.end());  // untested king step
}

}  // namespace
}  // namespace vantrel
