// The arena's own move reading and algebraic text, which its records rely on.
#include <gtest/gtest.h>

#include "position/setup.h"
#include "tests/boardfixture.h"
#include "tools/arena/movetext.h"
#include "tests/rownames.h"

namespace vantrel {
namespace {

Board position;  // a Board is too large for the stack

struct TextCase {
    const char* pieces;  // "" is the start position
    const char* input;
    const char* san;     // the move read, in algebraic text; "" when none is legal
};

const TextCase TEXT_CASES[] = {
    {"", "g1f3", "Nf3"},
    {"", "Nf3", "Nf3"},
    {"", "e2e4", "e4"},
    {"", "e2e5", ""},
    {"", "N@f3", ""},  // empty hand
    {"", "O-O", ""},
    {"wKe1 wNb1 wNf3 bKe8", "b1d2", "Nbd2"},
    {"wKe1 wNb1 wNf3 bKe8", "Nd2", ""},  // ambiguous
    {"wKe1 wRa1 wRa5 bKe8", "a1a3", "R1a3"},
    {"wKg2 wRa1 wRh1 bKe8", "a1d1", "Rad1"},
    {"wKh8 wQa1 wQc1 wQa3 bKe8", "a1b2", "Qa1b2"},
    {"wKe1 wPa7 bKh8", "a7a8=q", "a8=Q"},
    {"wKe1 wPa7 bKh8", "a7a8N", "a8=N"},
    {"wKe1 wPa7 bKh8", "a7a8", ""},  // a promotion must name its piece
    {"wKe1 wRh1 bKe8", "e1g1", ""},  // no castling rights in these positions
    {"wKe1 wPe5 bPd5 bKe8", "e5d6", "exd6"},  // en passant, square set below
};

class ArenaMoveText : public testing::TestWithParam<TextCase> {};

TEST_P(ArenaMoveText, ReadsTheLegalMoveAndNamesIt) {
    const TextCase& c = GetParam();
    if (*c.pieces) {
        setupPosition(position, c.pieces, WHITE, true);
        if (std::string(c.input) == "e5d6") position.epSquare = makeSquare(3, 5);
    } else {
        startTestGame(true);
        copyBoard(GameBoard, position);
    }
    const Move m = arena::readMoveText(position, c.input);
    EXPECT_EQ(isMove(m) ? arena::sanWithoutSuffix(position, m) : "", c.san) << c.input;
}

INSTANTIATE_TEST_SUITE_P(Arena, ArenaMoveText, testing::ValuesIn(TEXT_CASES),
                         [](const auto& row) { return vantrel::rowName(std::string(row.param.input) + (*row.param.pieces ? " set" : " start"), row.index); });

TEST(ArenaMoveText, DropsAndCoordinatesRoundTrip) {
    startTestGame(true);
    copyBoard(GameBoard, position);
    setHoldingCount(position, WHITE, KNIGHT, 1);
    const Move drop = arena::readMoveText(position, "n@f3");
    ASSERT_TRUE(isMove(drop));
    EXPECT_EQ(arena::sanWithoutSuffix(position, drop), "N@f3");
    EXPECT_EQ(arena::coordinateText(drop), "N@f3");
    EXPECT_EQ(arena::coordinateText(encodeMove(6, 7, PAWN, QUEEN)), "a7a8q");
}

}  // namespace
}  // namespace vantrel
