#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testmodes/bgpn.h"
#include "tests/rownames.h"

namespace vantrel {
namespace {

// An in-memory file over text, so every case is one row.
struct MemoryFile {
    explicit MemoryFile(const std::string& text) : contents(text) {
        file = fmemopen(contents.data(), contents.size(), "r");
    }
    ~MemoryFile() {
        if (file) std::fclose(file);
    }
    std::string contents;
    std::FILE* file = nullptr;
};

std::vector<std::string> allTokens(const std::string& text) {
    MemoryFile in(text);
    std::vector<std::string> tokens;
    char token[BGPN_TOKEN_SIZE];
    for (int guard = 0; guard < 100; ++guard) {
        readBgpnToken(in.file, token);
        if (token[0] == '\0') break;
        tokens.push_back(token);
    }
    return tokens;
}

struct TokenCase {
    const char* text;
    std::vector<std::string> tokens;
};

class BgpnTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(BgpnTokens, SplitsAsTheGameFileReaderDoes) {
    EXPECT_EQ(allTokens(GetParam().text), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BgpnTokens,
    ::testing::Values(
        TokenCase{"[Event \"a b\"]\n1A. e4", {"[Event \"a b\"] ", "1A.", "e4"}},
        TokenCase{"  {two\twords}   1a.\r\nNf3", {"{two words} ", "1a.", "Nf3"}},
        TokenCase{"[ ] {}", {"[] ", "{} "}},
        // a lone character takes the next word with it
        TokenCase{"* 1-0", {"*1-0"}}, TokenCase{"e4 *", {"e4", "*"}},
        TokenCase{"", {}}, TokenCase{" \n\t ", {}}),
                         [](const auto& row) { return vantrel::rowName(row.param.text, row.index); });

TEST(BgpnTokens, UnterminatedTagOrCommentIsReportedAsEmpty) {
    struct Row {
        const char* text;
        char opening;
    };
    for (const Row row : {Row{"e4 {never closed", '{'}, Row{"e4 [Event \"x\"", '['}}) {
        MemoryFile in(row.text);
        char token[BGPN_TOKEN_SIZE];
        readBgpnToken(in.file, token);
        EXPECT_STREQ(token, "e4");
        testing::internal::CaptureStderr();
        readBgpnToken(in.file, token);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(token, "");
        EXPECT_EQ(err, std::string("Error parsing BGPN file, unterminated ") + row.opening + "\n");
    }
}

TEST(BgpnTokens, OverlongTokensAreCutToTheBufferAndReadingGoesOn) {
    const std::string word(3000, 'x');
    std::string comment = "{";
    for (int i = 0; i < 400; ++i) comment += " word";
    comment += "}";
    const auto tokens = allTokens(word + " " + comment + " 1A. e4");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], std::string(BGPN_TOKEN_SIZE - 1, 'x'));
    EXPECT_EQ(tokens[1].size(), std::size_t(BGPN_TOKEN_SIZE - 1));
    EXPECT_EQ(tokens[1][0], '{');
    EXPECT_EQ(tokens[2], "1A.");
    EXPECT_EQ(tokens[3], "e4");
}

struct MoveCase {
    const char* text;
    std::vector<std::string> moves;  // each result of readBgpnMove, "OVER" marked with its status
};

std::vector<std::string> boardAMoves(const std::string& text) {
    MemoryFile in(text);
    std::vector<std::string> moves;
    char token[BGPN_TOKEN_SIZE];
    for (int guard = 0; guard < 100; ++guard) {
        const int status = readBgpnMove(in.file, 'A', token);
        const std::string move = token;
        if (move == "OVER") {
            moves.push_back(status == 0 ? "OVER/0" : "OVER/-1");
            break;
        }
        EXPECT_EQ(status, 0);
        moves.push_back(move);
    }
    return moves;
}

class BgpnMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(BgpnMoves, TakesBoardAOfBothColoursUpToTheResult) {
    EXPECT_EQ(boardAMoves(GetParam().text), GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BgpnMoves,
    ::testing::Values(
        MoveCase{"[Event \"x\"]\n1A. e4 1B. d4 {book} 1a. e5 1b. d5\n10A. Nf3 10a. N@f6\n",
                 {"e4", "e5", "Nf3", "N@f6", "OVER/-1"}},
        MoveCase{"1A. e4 1a. e5 0-1 2A. Nf3", {"e4", "e5", "OVER/0"}},
        MoveCase{"1A. e4 1/2-1/2", {"e4", "OVER/0"}},
        MoveCase{"1A. e4 1-0", {"e4", "OVER/0"}},
        // "*" is no result; it swallows the next word
        MoveCase{"1A. e4 * 1a. e5", {"e4", "OVER/-1"}},
        // a comment after the move number is taken as the move
        MoveCase{"1A. {why} e4", {"{why} ", "OVER/-1"}},
        // the last move may end the file without a line end
        MoveCase{"1A. e4", {"e4", "OVER/-1"}},
        // board letters only count right after a number; "0x1A." scans as 26 and "."
        MoveCase{"A. e4 B1A. d4 0x1A. c4 1a. e5", {"e5", "OVER/-1"}},
        // a leading zero makes the number octal: "08A." scans as 0 and "8", "010a." as 8 and "a"
        MoveCase{"08A. e4 010a. e5 1A. d4", {"e5", "d4", "OVER/-1"}},
        // a bare number keeps the board of the number before it; right after one, it is the move
        // (a one-character word would join the word after it)
        MoveCase{"1B. 17 d4 1A. e4 1a. 19 e5", {"e4", "19", "OVER/-1"}},
        MoveCase{"", {"OVER/-1"}}, MoveCase{"1A. e4 {open", {"e4", "OVER/-1"}}),
                         [](const auto& row) { return vantrel::rowName(row.param.text, row.index); });

TEST(BgpnMoves, ArbitraryBytesNeverOverrunTheBuffer) {
    std::string noise;
    unsigned state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 214013u + 2531011u;
        noise += char((state >> 16) & 0xFF);
    }
    testing::internal::CaptureStderr();
    MemoryFile in(noise);
    char token[BGPN_TOKEN_SIZE + 1];
    token[BGPN_TOKEN_SIZE] = 'S';  // sentinel just past the buffer
    int status = 0, calls = 0;
    while (status == 0 && calls < 20000) {
        status = readBgpnMove(in.file, 'A', token);
        ++calls;
        EXPECT_EQ(token[BGPN_TOKEN_SIZE], 'S');
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace vantrel
