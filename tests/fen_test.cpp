// Positions from FEN text: the published drop-game positions give their
// published counts, every position of the reference games survives the way
// through FEN, and a text that is no legal position leaves the board as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/tables.h"
#include "engine/notation.h"
#include "position/fen.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "testmodes/perft.h"
#include "tests/boardfixture.h"

namespace vantrel {
namespace {

Board fenBoard;  // a Board is too large for the stack

void useRules(Board& b, bool crazyhouse) {
    setupInitialPosition(b);
    if (crazyhouse) useCrazyhouseRules(b);
    else useBughouseRules(b);
}

// Sets fenBoard from text under the chosen rules; the reason when refused.
std::string setFromFen(const std::string& text, bool crazyhouse = true) {
    startTestGame(crazyhouse);
    useRules(fenBoard, crazyhouse);
    PositionSetup setup;
    const char* error = readFen(text.c_str(), setup);
    if (error == nullptr) error = setPosition(fenBoard, setup);
    return error == nullptr ? "" : error;
}

// The FEN an interface would send for b, written independently of the reader.
std::string fenOf(const Board& b) {
    const char letters[] = " prnbqk";
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square sq = makeSquare(file, rank);
            if (b.pieceOn[sq] == EMPTY) {
                ++empty;
                continue;
            }
            if (empty) text += char('0' + empty);
            empty = 0;
            const bool white = (b.occupied[WHITE] >> sq) & 1;
            text += white ? char(std::toupper(letters[b.pieceOn[sq]])) : letters[b.pieceOn[sq]];
            if ((b.promoted >> sq) & 1) text += '~';
        }
        if (empty) text += char('0' + empty);
        if (rank > 0) text += '/';
    }
    text += '[';
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t)
            text.append(std::size_t(b.holdings[c][t]), c == WHITE ? char(std::toupper(letters[t])) : letters[t]);
    text += b.sideToMove == WHITE ? "] w " : "] b ";
    std::string castling;
    if (b.castleRights[WHITE][1]) castling += 'K';
    if (b.castleRights[WHITE][0]) castling += 'Q';
    if (b.castleRights[BLACK][1]) castling += 'k';
    if (b.castleRights[BLACK][0]) castling += 'q';
    text += castling.empty() ? "-" : castling;
    if (b.epSquare == NO_EP) text += " -";
    else text += std::string(" ") + char('a' + fileOf(b.epSquare)) + char('1' + rankOf(b.epSquare));
    return text + " 0 1";
}

void expectSamePosition(const Board& played, const Board& read, bool compareMaterial) {
    EXPECT_EQ(std::memcmp(played.pieceOn, read.pieceOn, sizeof played.pieceOn), 0);
    EXPECT_EQ(played.occupied[WHITE], read.occupied[WHITE]);
    EXPECT_EQ(played.occupied[BLACK], read.occupied[BLACK]);
    EXPECT_EQ(std::memcmp(played.attackCount, read.attackCount, sizeof played.attackCount), 0);
    EXPECT_EQ(std::memcmp(played.holdings, read.holdings, sizeof played.holdings), 0);
    EXPECT_EQ(std::memcmp(played.castleRights, read.castleRights, sizeof played.castleRights), 0);
    EXPECT_EQ(played.sideToMove, read.sideToMove);
    EXPECT_EQ(played.epSquare, read.epSquare);
    EXPECT_EQ(played.promoted, read.promoted);
    EXPECT_EQ(played.hashKey, read.hashKey);
    EXPECT_EQ(played.placement, read.placement);
    if (compareMaterial) {
        EXPECT_EQ(played.material, read.material);
    }
    EXPECT_TRUE(boardIsConsistent(read));
}

struct PublishedCase {
    const char* name;
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

// Crazyhouse positions whose counts other engines have published.
const PublishedCase PUBLISHED[] = {
    {"QueenAndKnightInHand", "2k5/8/8/8/8/8/8/4K3[Qn] w - - 0 1", 3, 88634},
    {"EveryPieceInHand", "2k5/8/8/8/8/8/8/4K3[QRBNPqrbnp] w - - 0 1", 2, 75353},
    {"MiddleGame", "r1bqk2r/pppp1ppp/2n1p3/4P3/1b1Pn3/2NB1N2/PPP2PPP/R1BQK2R[] b KQkq - 0 1", 3, 58057},
    // The queen is promoted, so its capture puts a pawn into black's hand.
    {"PromotedQueen", "4k3/1Q~6/8/8/4b3/8/Kpp5/8[] b - - 0 1", 3, 5445},
    {"StartWithNinthRank", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", 4, 197281},
};

class FenPublished : public ::testing::TestWithParam<PublishedCase> {};

TEST_P(FenPublished, GivesThePublishedCount) {
    ASSERT_EQ(setFromFen(GetParam().fen), "");
    EXPECT_TRUE(boardIsConsistent(fenBoard));
    EXPECT_EQ(perft(fenBoard, GetParam().depth), GetParam().nodes);
}

INSTANTIATE_TEST_SUITE_P(Positions, FenPublished, ::testing::ValuesIn(PUBLISHED),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Fen, StartPositionMatchesANewGame) {
    ASSERT_EQ(setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1"), "");
    startTestGame(true);
    expectSamePosition(GameBoard, fenBoard, true);
    EXPECT_EQ(fenBoard.ply, 1);
}

// Every position of the reference games, written as FEN and read back,
// is the position make reached, and generates the same moves.
std::vector<std::string> referenceGames() {
    std::ifstream in(std::string(VANTREL_TEST_DATA) + "/perft-cases.txt");
    std::vector<std::string> lines;
    PerftCase c;
    for (std::string line; std::getline(in, line);)
        if (parsePerftCase(line, c) && !c.moves.empty()) lines.push_back(line);
    return lines;
}

// Pieces of one kind on the board and in both hands, promoted pieces counted as pawns.
int mostOfAKind(const Board& b) {
    int kind[7] = {};
    for (Square sq = 0; sq < 64; ++sq)
        if (b.pieceOn[sq] != EMPTY) ++kind[(b.promoted >> sq) & 1 ? PAWN : b.pieceOn[sq]];
    int most = 0;
    for (PieceType t = PAWN; t <= QUEEN; ++t) most = std::max(most, kind[t] + b.holdings[WHITE][t] + b.holdings[BLACK][t]);
    return most;
}

class FenRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(FenRoundTrip, ReadsBackThePositionMakeReached) {
    PerftCase c;
    ASSERT_TRUE(parsePerftCase(GetParam(), c));
    startTestGame(c.crazyhouse);
    std::string error;
    ASSERT_TRUE(setupPerftPosition(c, error)) << error;
    const std::string fen = fenOf(GameBoard);
    static Board played;
    copyBoard(GameBoard, played);
    if (c.crazyhouse && mostOfAKind(played) > MAX_HOLDING) {
        // Hands given on top of a full set: more of a kind than a hand can hold.
        EXPECT_EQ(setFromFen(fen, c.crazyhouse), "more than 16 pieces of a kind in the game") << fen;
        return;
    }
    ASSERT_EQ(setFromFen(fen, c.crazyhouse), "") << fen;
    // Crazyhouse material depends on the way a position was reached; the
    // bughouse balance is that of board and hands alike.
    expectSamePosition(played, fenBoard, !c.crazyhouse);
    EXPECT_EQ(perft(fenBoard, 2), perft(played, 2)) << fen;
}

INSTANTIATE_TEST_SUITE_P(ReferenceGames, FenRoundTrip, ::testing::ValuesIn(referenceGames()),
                         [](const auto& row) { return "Game" + std::to_string(row.index + 1); });

struct MaterialCase {
    const char* name;
    const char* fen;
    bool crazyhouse;
    int material;
};

// What a game reaching the position would carry: a crazyhouse capture moves
// the balance once though the piece also changes hands, a promotion in full.
const MaterialCase MATERIAL[] = {
    {"CrazyhouseCapture", "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR[P] b KQkq - 0 2", true, 100},
    {"CrazyhouseDropped", "rnbqkb1r/ppp1pppp/5n2/3P4/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq - 0 3", true, 100},
    // Half of the queen on the board, and half of its gain over the pawn once more.
    {"CrazyhousePromotion", "4k3/Q~7/8/8/8/8/8/4K3[] b - - 0 1", true, (390 + (390 - 100)) / 2},
    {"BughouseHands", "4k3/8/8/8/8/8/8/4K3[QRp] w - - 0 1", false, 390 + 200 - 100},
};

class FenMaterial : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(FenMaterial, IsTheBalanceAGameWouldCarry) {
    ASSERT_EQ(setFromFen(GetParam().fen, GetParam().crazyhouse), "");
    EXPECT_EQ(fenBoard.material, GetParam().material);
}

INSTANTIATE_TEST_SUITE_P(Positions, FenMaterial, ::testing::ValuesIn(MATERIAL),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Fen, HandAndPromotedMarksInEitherForm) {
    ASSERT_EQ(setFromFen("4k3/8/8/8/8/8/8/R~3K3/QNpp w - -"), "");
    EXPECT_EQ(fenBoard.holdings[WHITE][QUEEN], 1);
    EXPECT_EQ(fenBoard.holdings[WHITE][KNIGHT], 1);
    EXPECT_EQ(fenBoard.holdings[BLACK][PAWN], 2);
    EXPECT_EQ(fenBoard.promoted, oneBit[makeSquare(0, 0)]);
    ASSERT_EQ(setFromFen("4k3/8/8/8/8/8/8/R~3K3[-] b - - 12 40"), "");
    EXPECT_EQ(fenBoard.sideToMove, BLACK);
    EXPECT_EQ(fenBoard.holdings[WHITE][QUEEN], 0);
    // Bughouse does not follow promoted pieces.
    ASSERT_EQ(setFromFen("4k3/8/8/8/8/8/8/R~3K3[] w - - 0 1", false), "");
    EXPECT_EQ(fenBoard.promoted, 0u);
}

struct RefusedCase {
    const char* name;
    const char* fen;
    const char* reason;
};

const RefusedCase REFUSED[] = {
    {"Empty", "", "malformed position"},
    {"NoSide", "4k3/8/8/8/8/8/8/4K3", "malformed position"},
    {"TooManyFields", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 x", "malformed position"},
    {"SevenRanks", "4k3/8/8/8/8/8/4K3 w - -", "fewer than eight ranks"},
    {"LongRank", "4k4/8/8/8/8/8/8/4K3 w - -", "rank too long"},
    {"ShortRank", "4k2/8/8/8/8/8/8/4K3 w - -", "rank too short"},
    {"NineRanks", "4k3/8/8/8/8/8/8/4K3/8/ w - -", "malformed holdings"},
    {"BadLetter", "4k3/8/8/8/3X4/8/8/4K3 w - -", "malformed board"},
    {"PromotedPawn", "4k3/8/8/8/3P~4/8/8/4K3 w - -", "promoted mark on a pawn or king"},
    {"OpenBracket", "4k3/8/8/8/8/8/8/4K3[Q w - -", "malformed holdings"},
    {"KingInHand", "4k3/8/8/8/8/8/8/4K3[K] w - -", "king in hand"},
    {"DigitInHand", "4k3/8/8/8/8/8/8/4K3[2Q] w - -", "malformed holdings"},
    {"BadSide", "4k3/8/8/8/8/8/8/4K3 x - -", "malformed side to move"},
    {"BadCastling", "4k3/8/8/8/8/8/8/4K3 w KX -", "malformed castling rights"},
    {"BadEpSquare", "4k3/8/8/8/8/8/8/4K3 w - e9", "malformed en-passant square"},
    {"BadCounters", "4k3/8/8/8/8/8/8/4K3 w - - x 1", "malformed move counters"},
    {"TwoWhiteKings", "4k3/8/8/8/8/8/8/3KK3 w - -", "not one king of each colour"},
    {"NoBlackKing", "8/8/8/8/8/8/8/4K3 w - -", "not one king of each colour"},
    {"PawnOnLastRank", "3Pk3/8/8/8/8/8/8/4K3 w - -", "pawn on the first or last rank"},
    {"PawnOnFirstRank", "4k3/8/8/8/8/8/8/p3K3 w - -", "pawn on the first or last rank"},
    {"SeventeenInHand", "4k3/8/8/8/8/8/8/4K3[QQQQQQQQQQQQQQQQQ] w - -", "more than 16 pieces of a kind in hand"},
    // Seventeen pawns in the game could all end up in one crazyhouse hand.
    {"SeventeenPawnsInGame", "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3[P] w - -", "more than 16 pieces of a kind in the game"},
    {"NotToMoveInCheck", "4k3/8/8/8/8/8/8/4K2r b - -", "side not to move is in check"},
    {"CastlingWithoutRook", "4k3/8/8/8/8/8/8/4K3 w K -", "castling right without king and rook at home"},
    {"CastlingKingAway", "4k3/8/8/8/8/8/8/R2K3R w Q -", "castling right without king and rook at home"},
    {"EpWithoutPawn", "4k3/8/8/8/8/8/8/4K3 b - e3", "en-passant square that no pawn just passed"},
    {"EpWrongRank", "4k3/8/8/8/4P3/8/8/4K3 w - e3", "en-passant square that no pawn just passed"},
};

class FenRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(FenRefused, NamesTheReasonAndKeepsTheBoard) {
    ASSERT_EQ(setFromFen("r3k2r/8/8/8/8/8/8/R3K2R[Pn] w KQkq - 0 1"), "");
    static Board before;
    copyBoard(fenBoard, before);
    PositionSetup setup;
    const char* error = readFen(GetParam().fen, setup);
    if (error == nullptr) error = setPosition(fenBoard, setup);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, GetParam().reason);
    EXPECT_EQ(std::memcmp(&before, &fenBoard, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, FenRefused, ::testing::ValuesIn(REFUSED),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Fen, AcceptsAnEnPassantSquareAPawnJustPassed) {
    ASSERT_EQ(setFromFen("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR[] w KQkq f6 0 3"), "");
    startTestGame(true);
    static Board played;
    copyBoard(GameBoard, played);
    for (const char* m : {"e2e4", "d7d5", "e4e5", "f7f5"}) make(played, parseMove(played, m));
    expectSamePosition(played, fenBoard, true);
}

}  // namespace
}  // namespace vantrel
