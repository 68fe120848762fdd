/*
 * Checks move notation in both directions: text read into move words against a board, and move
 * words written back as text or sent as "move" lines. The parsing cases share the global
 * GameBoard, so a test sets up its position before it parses, and the expected words are built
 * with the same encodeMove the engine uses. Table rows cover chosen positions and a seeded random
 * run covers malformed text. The writing tests need no board; where diagnostics matter they
 * capture stdout and compare it exactly.
 */
#include "engine/notation.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "position/legal.h"
#include "tests/boardfixture.h"
#include "tests/stdoutcapture.h"

namespace vantrel {
namespace {

// Reads two characters and checks no range, so a row must spell a real square: "e4" gives file 4
// and rank 3.
constexpr Square sq(const char* s) { return makeSquare(s[0] - 'a', s[1] - '1'); }
// Packs the word without asking a board, so a row can expect a move that is illegal or starts from
// an empty square, as "e4e5" with piece EMPTY does. A promo left at EMPTY means no promotion.
constexpr Move mv(const char* from, const char* to, PieceType piece, PieceType promo = EMPTY) {
    return encodeMove(sq(from), sq(to), piece, promo);
}
// A drop has no origin square; DROP_MARK takes its place in the word.
constexpr Move drop(PieceType piece, const char* to) { return encodeMove(DROP_MARK, sq(to), piece); }

// Compared as a pointer, not as text, so it has to stay null: no piece list written in a row can
// then be mistaken for it.
constexpr const char* START = nullptr;
constexpr int NONE = NO_EP;

// One text read in one position. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct ParseCase {
    const char* name;
    const char* pieces;  // START for the initial position
    Color side;
    // Goes straight into the board, so a row can offer or withhold en passant without playing the
    // double push first.
    int epSquare;
    const char* text;
    Move expected;  // MOVE_END: the text must be refused
};

// Positions are kept to the pieces that make each point.
const ParseCase PARSE_CASES[] = {
    // Castling words name the castling of the side to move.
    {"QueenSideWhite", START, WHITE, NONE, "O-O-O", mv("e1", "c1", KING)},
    {"QueenSideBlack", START, BLACK, NONE, "O-O-O", mv("e8", "c8", KING)},
    {"QueenSideZeros", START, WHITE, NONE, "0-0-0", mv("e1", "c1", KING)},
    {"KingSideZeros", START, WHITE, NONE, "0-0", mv("e1", "g1", KING)},
    {"KingSideCheck", START, WHITE, NONE, "O-O+", mv("e1", "g1", KING)},
    {"KingSideLowerBlack", START, BLACK, NONE, "o-o", mv("e8", "g8", KING)},
    {"WhiteWordBlackToMove", START, BLACK, NONE, "e1g1", mv("e8", "g8", KING)},
    {"CastlingSquaresAnyCase", START, WHITE, NONE, "E1C1", mv("e1", "c1", KING)},
    {"MixedCaseWordIsNoCastling", START, WHITE, NONE, "O-o", MOVE_END},
    {"E1G1WithoutKingIsRookMove", "wKd1 wRe1 bKd8", WHITE, NONE, "e1g1", mv("e1", "g1", ROOK)},
    {"KingTestIgnoresColour", "bKe1 wKa1", BLACK, NONE, "e1g1", mv("e8", "g8", KING)},
    // The king taking its own rook is castling as some interfaces write it.
    {"KingTakesOwnRookKingSide", "wKe1 wRh1 bKe8 bRh8", BLACK, NONE, "e8h8", mv("e8", "g8", KING)},
    {"KingTakesOwnRookQueenSide", "wKe1 wRa1 bKe8", WHITE, NONE, "e1a1", mv("e1", "c1", KING)},
    {"KingTakesEnemyRookIsNoCastling", "wKe1 bRh1 bKe8", WHITE, NONE, "e1h1", mv("e1", "h1", KING)},

    // Coordinate moves take their piece from the board and are not tested for legality.
    {"Coordinate", START, WHITE, NONE, "e2e4", mv("e2", "e4", PAWN)},
    {"CoordinateIllegal", "wKe1 wNe2 bKe8", WHITE, NONE, "e2e4", mv("e2", "e4", KNIGHT)},
    {"CoordinateFromEmpty", START, WHITE, NONE, "e4e5", mv("e4", "e5", EMPTY)},
    {"CoordinateTrailingText", START, WHITE, NONE, "e2e4+ whatever", mv("e2", "e4", PAWN)},
    {"PromotionLower", "wKa1 wPe7 bKh1", WHITE, NONE, "e7e8q", mv("e7", "e8", PAWN, QUEEN)},
    {"PromotionUpper", "wKa1 wPe7 bKh1", WHITE, NONE, "e7e8Q", mv("e7", "e8", PAWN, QUEEN)},
    {"PromotionEquals", "wKa1 wPe7 bKh1", WHITE, NONE, "e7e8=n", mv("e7", "e8", PAWN, KNIGHT)},
    {"EqualsWithoutLetter", START, WHITE, NONE, "e2e4=", MOVE_END},
    {"EqualsWithoutPiece", START, WHITE, NONE, "e2e4=+", MOVE_END},
    {"PromotionBadLetter", "wKa1 wPe7 bKh1", WHITE, NONE, "e7e8x", MOVE_END},
    {"Drop", START, WHITE, NONE, "N@f3", drop(KNIGHT, "f3")},
    {"DropLower", START, WHITE, NONE, "n@f3", drop(KNIGHT, "f3")},
    {"DropBadLetter", START, WHITE, NONE, "X@f3", MOVE_END},
    {"DropOffBoard", START, WHITE, NONE, "N@f9", MOVE_END},

    // Algebraic text is matched against the legal moves.
    {"CaptureMarkOntoEmpty", "wKe1 wNb5 bKe8", WHITE, NONE, "Nxd6", MOVE_END},
    {"PushWrittenAsCapture", "wKe1 wPe5 bKe8", WHITE, NONE, "exe6", MOVE_END},
    {"PieceOntoEpSquare", "wKe1 wNb5 wPe5 bPd5 bKe8", WHITE, sq("d6"), "Nxd6", MOVE_END},
    {"PawnAdvanceDouble", START, WHITE, NONE, "e4", mv("e2", "e4", PAWN)},
    {"PawnAdvanceSingle", START, BLACK, NONE, "e6", mv("e7", "e6", PAWN)},
    {"PieceMove", START, WHITE, NONE, "Nf3", mv("g1", "f3", KNIGHT)},
    {"PieceLetterLowerCase", START, WHITE, NONE, "nf3", mv("g1", "f3", KNIGHT)},
    {"AdvanceOntoOccupied", "wKe1 wPd3 bPe4 bKe8", WHITE, NONE, "e4", MOVE_END},
    {"PawnCapture", "wKe1 wPd3 bPe4 bKe8", WHITE, NONE, "dxe4", mv("d3", "e4", PAWN)},
    {"PawnCaptureNoMark", "wKe1 wPd3 bPe4 bKe8", WHITE, NONE, "de4", mv("d3", "e4", PAWN)},
    {"PawnFileToFile", "wKe1 wPd3 bPe4 bKe8", WHITE, NONE, "de", mv("d3", "e4", PAWN)},
    {"CaptureOfEmptySquare", "wKe1 wPd3 bPc4 bKe8", WHITE, NONE, "dxe4", MOVE_END},
    {"AmbiguousKnight", "wKe1 wNb1 wNf3 bKe8", WHITE, NONE, "Nd2", MOVE_END},
    {"KnightByFile", "wKe1 wNb1 wNf3 bKe8", WHITE, NONE, "Nbd2", mv("b1", "d2", KNIGHT)},
    {"KnightByOtherFile", "wKe1 wNb1 wNf3 bKe8", WHITE, NONE, "Nfd2", mv("f3", "d2", KNIGHT)},
    {"KnightByRank", "wKe1 wNb1 wNf3 bKe8", WHITE, NONE, "N1d2", mv("b1", "d2", KNIGHT)},
    {"AmbiguousRook", "wKa1 wRe1 wRe3 bKh8", WHITE, NONE, "Re2", MOVE_END},
    {"RookByRank", "wKa1 wRe1 wRe3 bKh8", WHITE, NONE, "R1e2", mv("e1", "e2", ROOK)},
    {"RookByRankCheck", "wKa1 wRe1 wRe3 bKh8", WHITE, NONE, "R3e2+", mv("e3", "e2", ROOK)},
    {"EnPassant", "wKe1 wPe5 bPd5 bKe8", WHITE, sq("d6"), "exd6", mv("e5", "d6", PAWN)},
    {"EnPassantWithoutEpSquare", "wKe1 wPe5 bPd5 bKe8", WHITE, NONE, "exd6", MOVE_END},
    {"EnPassantPawnLetter", "wKe1 wPe5 bPd5 bKe8", WHITE, sq("d6"), "Pxd6", MOVE_END},
    {"CaptureOnOccupied", "wKe1 wPe5 bNd6 bKe8", WHITE, NONE, "exd6", mv("e5", "d6", PAWN)},
    {"PawnLetterCapture", "wKe1 wPe5 bNd6 bKe8", WHITE, NONE, "Pxd6", mv("e5", "d6", PAWN)},
    {"LowerBIsFile", "wKe1 wPb3 wBf1 bPc4 bKe8", WHITE, NONE, "bc4", mv("b3", "c4", PAWN)},
    {"UpperBIsBishop", "wKe1 wPb3 wBf1 bPc4 bKe8", WHITE, NONE, "Bc4", mv("f1", "c4", BISHOP)},
    {"BishopCapture", "wKe1 wPb3 wBf1 bPc4 bKe8", WHITE, NONE, "Bxc4", mv("f1", "c4", BISHOP)},
    {"PromotionAdvance", "wKa1 wPe7 bKh1", WHITE, NONE, "e8=Q", mv("e7", "e8", PAWN, QUEEN)},
    {"UnderPromotionAdvance", "wKa1 wPe7 bKh1", WHITE, NONE, "e8=N+", mv("e7", "e8", PAWN, KNIGHT)},
    {"PromotionMissing", "wKa1 wPe7 bKh1", WHITE, NONE, "e8", MOVE_END},
    {"PromotionCapture", "wKa1 wPe7 bRd8 bKh1", WHITE, NONE, "exd8=R", mv("e7", "d8", PAWN, ROOK)},
    {"MateSign", "wKe1 wQh5 bKe8 bPf7", WHITE, NONE, "Qxf7#", mv("h5", "f7", QUEEN)},
    {"CheckSign", "wKe1 wQh5 bKe8 bPf7", WHITE, NONE, "Qxf7+", mv("h5", "f7", QUEEN)},

    // Malformed text.
    {"Empty", START, WHITE, NONE, "", MOVE_END},
    {"OnlySigns", START, WHITE, NONE, "+#", MOVE_END},
    {"OnlyPromotion", START, WHITE, NONE, "=Q", MOVE_END},
    {"CaptureMarkFirst", "wKe1 wPd3 bPe4 bKe8", WHITE, NONE, "xe4", MOVE_END},
    {"OriginRankFirst", "wKa1 wRe1 wRe3 bKh8", WHITE, NONE, "1e2", MOVE_END},
    {"RankNine", START, WHITE, NONE, "e9", MOVE_END},
    {"RankZero", START, WHITE, NONE, "Ne0", MOVE_END},
    {"UpperCaseFile", START, WHITE, NONE, "E4", MOVE_END},
    {"NotAPieceLetter", START, WHITE, NONE, "Zf3", MOVE_END},
    {"TwoPieceLetters", START, WHITE, NONE, "NNf3", MOVE_END},
    {"PieceWithoutRank", START, WHITE, NONE, "Nf", MOVE_END},
    {"CaptureWithoutRank", "wKe1 wPd3 bPe4 bKe8", WHITE, NONE, "dxe", MOVE_END},
    {"HighBytes", START, WHITE, NONE, "\xff\xfe\x80", MOVE_END},
};

// Holds no state of its own; the board under test is global and is set up anew by each case.
class ParseMoveCases : public ::testing::TestWithParam<ParseCase> {};

// Puts the row's position on the board, parses the text and compares the whole word, so a wrong
// piece or promotion fails even when both squares are right.
TEST_P(ParseMoveCases, GivesTheMoveOrRefuses) {
    const ParseCase& c = GetParam();
    if (c.pieces == START) startTestGame(true);
    else setupPosition(GameBoard, c.pieces, c.side, true);
    // Needed for the START rows: startTestGame is not told the side, and "O-O-O" must give e8c8
    // when Black is to move.
    setSideToMove(GameBoard, c.side);
    // Written after the setup and the side change, so the row's value stands whatever those calls
    // leave in the field.
    GameBoard.epSquare = c.epSquare;
    const Move got = parseMove(GameBoard, c.text);
    // A refusal is any word that isMove rejects; the MOVE_END in the row is just the marker for
    // it, and got need not equal it.
    if (c.expected == MOVE_END) EXPECT_FALSE(isMove(got)) << std::hex << got;
    else EXPECT_EQ(got, c.expected) << std::hex << got;
    // What is read as a move anywhere must never be taken for a word.
    if (isMove(got)) {
        // The test goes one way because mayBeMoveText sees no position: "exd6" is a move with the
        // en passant square set and is refused without it, yet the word filter must let it through
        // both times.
        EXPECT_TRUE(mayBeMoveText(c.text));
    }
}

// Words that no position makes a move; protocol 2 answers them as commands.
TEST(MayBeMoveText, WordsThatCanNeverBeMoves) {
    // Several of these are near misses: "e" and "N" stop too early, "Ne0" has a rank below 1, and
    // "@e4" is a drop without its piece letter.
    for (const char* word : {"", "d", "foo", "Result", "help", "vtsync1", "hello", "e", "N", "O-", "Ne0", "@e4"})
        EXPECT_FALSE(mayBeMoveText(word)) << word;
}

INSTANTIATE_TEST_SUITE_P(Notation, ParseMoveCases, ::testing::ValuesIn(PARSE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// Whatever the bytes, a result is either refused, a coordinate reading, or a
// legal move. Each text sits in a heap block of its exact size, so a sanitized
// build catches any read outside it.
TEST(ParseMove, ArbitraryBytesGiveNoStrayMove) {
    // One setup serves all rounds, since the loop parses moves but plays none.
    startTestGame(true);
    // Mostly characters of real notation, so that many texts come close to a move. The last two
    // bytes are negative where char is signed, which would expose a table indexed by a plain char.
    static const char alphabet[] = "abcdefghNBRQKPnbrqkpxX=+#@-Oo0123456789 \x80\xff";
    // The fixed seed repeats the same texts on every run. The remainders below keep that true
    // across standard libraries, which may differ in their distributions but not in this
    // generator.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        // Gives 0 to 10 characters; at 0 the block is a single byte holding the terminator, which
        // covers the empty text.
        const int length = int(random() % 11);
        const std::unique_ptr<char[]> text(new char[length + 1]);
        // The size less one leaves out the alphabet's own terminator; drawing it would end a text
        // early, and the heap block would then be longer than its text.
        for (int i = 0; i < length; ++i) text[i] = alphabet[random() % (sizeof alphabet - 1)];
        text[length] = '\0';
        const Move got = parseMove(GameBoard, text.get());
        if (isMove(got)) {
            EXPECT_TRUE(mayBeMoveText(text.get())) << text.get();
        }
        // Coordinate readings are left out because they take the piece from the board untested:
        // "e4e5" here is a move word from an empty square, which isLegalMove could not be expected
        // to accept.
        if (!isMove(got) || isMove(parseCoordinateMove(GameBoard, text.get()))) continue;
        EXPECT_TRUE(isLegalMove(GameBoard, got)) << text.get();
    }
}

// One move word and its exact text; an empty text means the word has a square off the board.
struct TextCase {
    const char* name;
    Move move;
    const char* text;
};

// Squares run from 0 to 63, so 64 and 65 are off the board. The castling row is a literal: its low
// bytes 0x27 and 0x17 are 39 and 23, e8 and c8 in the numbering where e4 is 35. A changed word
// layout fails there, while rows built with encodeMove would follow the change.
const TextCase TEXT_CASES[] = {
    {"BoardMove", mv("e2", "e4", PAWN), "e2e4"},
    {"Promotion", mv("e7", "e8", PAWN, QUEEN), "e7e8Q"},
    {"UnderPromotion", mv("b2", "b1", PAWN, KNIGHT), "b2b1N"},
    {"Drop", drop(KNIGHT, "f3"), "N@f3"},
    {"Castling", 0x00061727, "e8c8"},
    {"DestinationOffBoard", encodeMove(12, 64, EMPTY), ""},
    {"OriginOffBoard", encodeMove(65, 20, PAWN), ""},
    {"DropOffBoard", encodeMove(DROP_MARK, 64, KNIGHT), ""},
};

class MoveToTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(MoveToTextCases, WritesCoordinateText) {
    // The filler shows that an empty result was really written: if moveToText returned without
    // touching the buffer, "zzzzz" would remain and the off-board rows would fail.
    char text[MOVE_TEXT_SIZE] = "zzzzz";
    moveToText(GetParam().move, text);
    EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Notation, MoveToTextCases, ::testing::ValuesIn(TEXT_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// Two calls in a row pin down the newline after each move as well as the promotion letter, which
// is upper case with no "=".
TEST(GiveMove, SendsMoveLine) {
    StdoutCapture out;
    giveMove(drop(KNIGHT, "f3"));
    giveMove(mv("e7", "e8", PAWN, QUEEN));
    EXPECT_EQ(out.text(), "move N@f3\nmove e7e8Q\n");
}

// With no text to send, giveMove prints the two squares in hex, 12 as 0C and 64 as 40, and no
// "move" line goes out.
TEST(GiveMove, ReportsWordWithoutText) {
    StdoutCapture out;
    giveMove(encodeMove(12, 64, EMPTY));
    EXPECT_EQ(out.text(), "Illegal move: 0C to 40 in giveMove()\n");
}

// The final check on the captured output matters too: valid values must give their letter without
// a diagnostic.
TEST(Letters, PiecesAndColours) {
    StdoutCapture out;
    // The empty string comes first so that each + appends a character; without it the chars would
    // be added up as integers.
    EXPECT_EQ(std::string() + pieceToChar(PAWN) + pieceToChar(ROOK) + pieceToChar(KNIGHT) +
                  pieceToChar(BISHOP) + pieceToChar(QUEEN) + pieceToChar(KING),
              "PRNBQK");
    EXPECT_EQ(colorToChar(WHITE), 'W');
    EXPECT_EQ(colorToChar(BLACK), 'B');
    EXPECT_EQ(out.text(), "");
}

// Each bad value gives a blank and one line of its own, in call order. 7 lies just past KING, and
// 2 is neither colour.
TEST(Letters, BadValuesReportAndGiveBlank) {
    StdoutCapture out;
    EXPECT_EQ(pieceToChar(EMPTY), ' ');
    EXPECT_EQ(pieceToChar(7), ' ');
    EXPECT_EQ(colorToChar(2), ' ');
    EXPECT_EQ(out.text(),
              "Bad piece in pieceToChar()\nBad piece in pieceToChar()\nBad color in colorToChar()\n");
}

// A drop of no piece still keeps its shape, with the blank where the letter goes.
TEST(MoveToText, BadDropPieceGivesBlankLetter) {
    StdoutCapture out;
    char text[MOVE_TEXT_SIZE];
    // The square is valid and just the piece is bad, so the text is kept, unlike a drop to square
    // 64, which gives an empty text. The report comes from pieceToChar, which moveToText uses for
    // the letter.
    moveToText(encodeMove(DROP_MARK, sq("f3"), EMPTY), text);
    EXPECT_STREQ(text, " @f3");
    EXPECT_EQ(out.text(), "Bad piece in pieceToChar()\n");
}

}  // namespace
}  // namespace vantrel
