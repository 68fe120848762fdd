/*
 * Checks the legal move generator, the test of a single move word and the checkmate test on small
 * positions written as piece lists. Each test sets up the shared GameBoard, asks for a result and
 * compares it with a list, a word's verdict or a flag worked out by hand. The word and mate cases
 * are driven by tables, and every row rebuilds its position from its string, so rows do not depend
 * on each other.
 */
#include "position/legal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/history.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/boardfixture.h"
#include "tests/movelisttext.h"

namespace vantrel {
namespace {

using Texts = std::vector<std::string>;

// Scratch list shared by the tests below. The next generation overwrites it, so results must be
// copied out first, as legalTexts does.
Move legal[MOVE_LIST_CAPACITY];

Texts legalTexts() { return listText(legal, legalMoves(GameBoard, legal)); }

bool contains(const Texts& moves, const char* move) {
    return std::find(moves.begin(), moves.end(), move) != moves.end();
}

// Key, attack counts and ply are saved before generating and compared after, since a query must
// not change the board. The history is reset first so that scores left by earlier play cannot
// influence the expected order.
TEST(LegalMoves, StartPositionInGeneratorOrderBoardUntouched) {
    startTestGame(true);
    resetHistory();
    const std::uint64_t key = GameBoard.hashKey;
    std::int16_t counts[2][64];
    std::memcpy(counts, GameBoard.attackCount, sizeof counts);
    const int ply = GameBoard.ply;

    EXPECT_EQ(legalTexts(),
              Texts({"d2d3", "e2e3", "d2d4", "e2e4", "b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                     "f2f3", "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "f2f4", "g2g4", "h2h4"}));
    EXPECT_EQ(GameBoard.hashKey, key);
    EXPECT_EQ(GameBoard.ply, ply);
    EXPECT_EQ(std::memcmp(counts, GameBoard.attackCount, sizeof counts), 0);
    EXPECT_TRUE(boardIsConsistent(GameBoard));
}

// Captures sorted by exchange value, then quiet moves, then rook and bishop promotions.
TEST(LegalMoves, SortedCapturesQuietMovesThenUnderPromotions) {
    evalParams = EvalParams{};  // captures are ordered by the piece values
    setupPosition(GameBoard, "wKe1 wPb7 bRa8 bKh8", WHITE, true);
    resetHistory();
    // The queen and knight pushes to b8 take nothing, yet they belong to the capture group; the
    // other promotions come after the king's moves. That gives 4 + 5 + 4 = 13 words.
    EXPECT_EQ(legalTexts(), Texts({"b7a8q", "b7a8n", "b7b8q", "b7b8n", "e1d1", "e1d2", "e1e2", "e1f1", "e1f2",
                                   "b7b8r", "b7a8r", "b7b8b", "b7a8b"}));
    EXPECT_EQ(GameBoard.bestCaptureGain[GameBoard.ply], 200);
}

TEST(LegalMoves, LeavesOutMovesIntoCheckAndPinnedMoves) {
    setupPosition(GameBoard, "wKe1 wNe2 bRe8 bRd7 bKh8", WHITE, true);
    const Texts moves = legalTexts();
    EXPECT_FALSE(contains(moves, "e1d1"));  // the d-file rook covers it
    EXPECT_FALSE(contains(moves, "e2c3"));  // pinned on the e-file
    EXPECT_TRUE(contains(moves, "e1f1"));
    EXPECT_TRUE(contains(moves, "e1f2"));
    // Just f1 and f2 remain: the d7 rook covers d1 and d2, and the king's own knight fills e2.
    EXPECT_EQ(moves.size(), 2u);
}

// Both pawns leave the fifth rank at once, which opens it to the rook.
TEST(LegalMoves, EnPassantThatExposesKingAlongRankRefused) {
    setupPosition(GameBoard, "wKa5 wPb5 bPc7 bRh5 bKh8", BLACK, true);
    make(GameBoard, encodeMove(squareAt("c7"), squareAt("c5"), PAWN));
    const Texts moves = legalTexts();
    EXPECT_FALSE(contains(moves, "b5c6"));
    // The push takes only one pawn off the rank, so the black pawn on c5 still shields a5 from h5.
    EXPECT_TRUE(contains(moves, "b5b6"));
}

// The pawn on d5 attacks e4. Capturing it en passant lands on d6, neither on the checker's square
// nor between it and the king, so evasion code that accepts only those squares would lose e5d6.
// The king may also take, as nothing defends d5.
TEST(LegalMoves, EnPassantOfCheckingPawnIsLegal) {
    setupPosition(GameBoard, "wKe4 wPe5 bPd7 bKh8", BLACK, true);
    make(GameBoard, encodeMove(squareAt("d7"), squareAt("d5"), PAWN));
    const Texts moves = legalTexts();
    EXPECT_TRUE(contains(moves, "e5d6"));
    EXPECT_TRUE(contains(moves, "e4d5"));
}

// The -7 is a marker: if it survives, the words were refused before any list was built. The third
// word is the legal e2e4 with MOVE_END mixed in, which must be refused too.
TEST(IsLegalMove, NoMoveWordRefusedWithoutGenerating) {
    startTestGame(true);
    GameBoard.bestCaptureGain[GameBoard.ply] = -7;  // written by every generation
    EXPECT_EQ(isLegalMove(GameBoard, MOVE_END), 0);
    EXPECT_EQ(isLegalMove(GameBoard, 0xFFFFFFFFu), 0);
    EXPECT_EQ(isLegalMove(GameBoard, MOVE_END | encodeMove(squareAt("e2"), squareAt("e4"), PAWN)), 0);
    EXPECT_EQ(GameBoard.bestCaptureGain[GameBoard.ply], -7);
}

struct LegalWordCase {
    const char* name;
    const char* pieces;
    Move word;
    int expected;
};
// Lets GoogleTest print a failing row by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const LegalWordCase& c) { return os << c.name; }

class IsLegalWord : public ::testing::TestWithParam<LegalWordCase> {};

TEST_P(IsLegalWord, MatchesExactWordOnly) {
    setupPosition(GameBoard, GetParam().pieces, WHITE, true);
    EXPECT_EQ(isLegalMove(GameBoard, GetParam().word), GetParam().expected);
}

constexpr const char* PROMOTION = "wKe1 wPb7 bRa8 bKh8";
constexpr const char* ROOK_CHECK_NEARBY = "wKe1 bRd8 bKh8";
// These stay above the table that uses them, because namespace-scope objects in one file are
// initialised in order of definition.
const int B7 = squareAt("b7"), B8 = squareAt("b8"), E1 = squareAt("e1");
// Several rows spoil one part of a legal word: b7b8 with QUEEN passes, while the same squares with
// no promotion, with KING, with an extra bit or with KNIGHT as mover fail. Comparing only the from
// and to squares would accept them.
const LegalWordCase LEGAL_WORD_CASES[] = {
    {"QueenPromotion", PROMOTION, encodeMove(B7, B8, PAWN, QUEEN), 1},
    {"BishopPromotion", PROMOTION, encodeMove(B7, B8, PAWN, BISHOP), 1},
    {"PushToLastRankWithoutPromotion", PROMOTION, encodeMove(B7, B8, PAWN), 0},
    {"PromotionToKing", PROMOTION, encodeMove(B7, B8, PAWN, KING), 0},
    {"SpareBitSet", PROMOTION, encodeMove(B7, B8, PAWN, QUEEN) | 0x400000, 0},
    {"WrongPieceField", PROMOTION, encodeMove(B7, B8, KNIGHT, QUEEN), 0},
    {"KingIntoCheck", ROOK_CHECK_NEARBY, encodeMove(E1, squareAt("d1"), KING), 0},
    {"KingStepAway", ROOK_CHECK_NEARBY, encodeMove(E1, squareAt("e2"), KING), 1},
    {"DropWithEmptyHand", ROOK_CHECK_NEARBY, encodeMove(DROP_MARK, squareAt("e4"), KNIGHT), 0},
};
// The row name becomes part of the test name, so it must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(Legal, IsLegalWord, ::testing::ValuesIn(LEGAL_WORD_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

struct MateCase {
    const char* name;
    const char* pieces;
    Color side;
    PieceType inHand;  // one piece of this type for the side to move, EMPTY for none
    bool crazyhouse;
    int expected;
};
std::ostream& operator<<(std::ostream& os, const MateCase& c) { return os << c.name; }

class Checkmate : public ::testing::TestWithParam<MateCase> {};

TEST_P(Checkmate, FollowsTheVariantRule) {
    const MateCase& c = GetParam();
    setupPosition(GameBoard, c.pieces, c.side, c.crazyhouse);
    if (c.inHand != EMPTY) setHoldingCount(GameBoard, c.side, c.inHand, 1);
    EXPECT_EQ(isCheckmate(GameBoard), c.expected);
}

// The rook checks along the first rank and the pawns shut the king in, so only a piece dropped
// between a1 and h1 could help. An empty hand is therefore mate in crazyhouse, but not in
// bughouse, where the partner may still supply a piece.
constexpr const char* BACK_RANK = "wKh1 wPg2 wPh2 bRa1 bKh8";
// A knight's check cannot be blocked, so this is mate under both rules, whatever arrives in hand.
constexpr const char* SMOTHERED = "wKh1 wRg1 wPg2 wPh2 bNf2 bKh8";
constexpr const char* STALEMATE = "wKa1 bQb3 bKh8";
const MateCase MATE_CASES[] = {
    {"BlockableRookCheckCrazyhouse", BACK_RANK, WHITE, EMPTY, true, 1},
    {"BlockableRookCheckBughouseWaitsForPiece", BACK_RANK, WHITE, EMPTY, false, 0},
    {"BlockableRookCheckWithPieceInHand", BACK_RANK, WHITE, KNIGHT, true, 0},
    {"KnightMateCrazyhouse", SMOTHERED, WHITE, EMPTY, true, 1},
    {"KnightMateBughouse", SMOTHERED, WHITE, EMPTY, false, 1},
    {"StalemateCrazyhouse", STALEMATE, WHITE, EMPTY, true, 0},
    {"StalemateBughouse", STALEMATE, WHITE, EMPTY, false, 0},
    {"CheckWithEscape", "wKe1 bRe8 bKh8", WHITE, EMPTY, true, 0},
    {"BlackMated", "wKa1 wQg7 wRg1 bKh8", BLACK, EMPTY, false, 1},
};
INSTANTIATE_TEST_SUITE_P(Legal, Checkmate, ::testing::ValuesIn(MATE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// An empty list alone does not mean mate; inCheck is what tells stalemate apart.
TEST(LegalMoves, StalematedSideHasNone) {
    setupPosition(GameBoard, STALEMATE, WHITE, true);
    EXPECT_EQ(legalMoves(GameBoard, legal), 0);
    EXPECT_EQ(inCheck(GameBoard, WHITE), 0);
}

}  // namespace
}  // namespace vantrel
