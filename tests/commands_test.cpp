// The interpreter as the interface sees it: lines in, exact bytes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/engineprocess.h"

namespace vantrel {
namespace {

const std::string GAME_END =
    "tellics gameend1\ntellics gameend2\ntellics gameend3\ntellics gameend4\n";
const std::string HELLO = "tellics kibitz Hello from Vantrel 3k.Tarl200604b.Quick2rdP8 \n";

TEST(Startup, PrintsTheTableLineOnceAndThenWaitsForInput) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange(""), "");
    const std::string& out = engine.stdoutText();
    EXPECT_EQ(out.rfind("\n\n", 0), 0u);  // the banner opens with two empty lines
    const std::size_t at = out.find(TABLE_CREATION_LINE);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(TABLE_CREATION_LINE, at + 1), std::string::npos);
    EXPECT_EQ(engine.afterStartup(), "Illegal move: vtsync1\n");
    EXPECT_EQ(engine.quit(), 0);
    EXPECT_EQ(engine.stderrText(), "");
}

// Someone at the console asks what to type: the same list in either protocol,
// short lines, and the words a game needs among them.
TEST(Help, ListsTheCommandsInEitherProtocol) {
    EngineFolders folders;
    EngineProcess engine(folders);
    const std::string list = engine.exchange("help\n");
    EXPECT_EQ(list.rfind("Commands (", 0), 0u) << list;
    for (const char* word : {"\n  xboard ", "\n  variant crazyhouse ", "\n  go ", "\n  force ", "\n  setboard FEN ",
                             "\n  style classic|strong ", "\n  quit ", "\n  help "})
        EXPECT_NE(list.find(word), std::string::npos) << word;
    std::size_t longest = 0;
    for (std::size_t at = 0, end; (end = list.find('\n', at)) != std::string::npos; at = end + 1)
        longest = std::max(longest, end - at);
    EXPECT_LE(longest, 79u);
    engine.exchange("protover 2\n");
    EXPECT_EQ(engine.exchange("help\n"), list);
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Startup, StopsWhenTheTablesCannotBeHad) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
#endif
    EngineFolders folders;
    EngineProcess::Options options;
    // The 16 MB tables and the 4 MB learn tables alone need all of it.
    options.addressSpaceLimit = 20 << 20;
    EngineProcess engine(folders, options);
    EXPECT_EQ(engine.waitForExit(), 1);
    EXPECT_EQ(engine.stderrText(), "Not enough memory!\n");
    EXPECT_EQ(engine.stdoutText().find("Created"), std::string::npos);
}

TEST(GameEndNotice, SentOnceAfterXboardAndOnceAfterEachGame) {
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.send("xboard\n");
    EXPECT_EQ(engine.takeUntil("tellics gameend4\n"), GAME_END);
    EXPECT_EQ(engine.exchange(""), "");
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\n"), HELLO);
    EXPECT_EQ(engine.exchange(""), "");
    engine.send("result 1-0 {White mates}\n");
    EXPECT_EQ(engine.takeUntil("tellics gameend4\n"), GAME_END);
    EXPECT_EQ(engine.exchange(""), "");
    EXPECT_EQ(engine.quit(), 0);
}

struct Reply {
    const char* line;
    const char* expected;
};

// Without a game in progress.
const Reply REPLIES_AT_START[] = {
    {"ping 1", "Illegal move: ping 1\n"},
    {"st 30", ""},  // a fixed time a move, for the next game
    {"Result 1-0", "Illegal move: Result 1-0\n"},  // only the lower-case prefix is the command
    {"e2e4", "Illegal move: e2e4\n"},              // no game yet
    {"   ", ""},
    {"protover 1", ""},  // only version 2 and up is answered
    {"new", ""},
    {"accept", ""},
    {"level 40 5 0", ""},
    {"go", ""},  // no game: changes nothing
    {"tellics say hello", "\ntellics say\n"},
    {"tellics", "\ntellics \n"},
    {"resign", "0-1 {White Resigns}\n"},  // the engine plays black after set-up
    {"undo", "Cannot undo move\n"},
    {"remove", "Cannot remove last move\n"},
    {"results", ""},
    {"holding [P] []", ""},  // crazyhouse: ignored
    {"time 99999999999", ""},
    {"otim -99999999999", ""},
    {"rating 99999999999 -99999999999", ""},
    {"sd 99999999999", ""},
};

TEST(Replies, ExactBytesForEachLineAtStart) {
    EngineFolders folders;
    EngineProcess engine(folders);
    for (const Reply& r : REPLIES_AT_START)
        EXPECT_EQ(engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Replies, ResignNamesTheInterfacesSideForBothEngineColours) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\nresign\n"), " \n0-1 {White Resigns}\n");
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\nblack\nresign\n"), " \n1-0 {Black Resigns}\n");
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\nwhite\nresign\n"), " \n0-1 {White Resigns}\n");
    // After resigning no game is in progress, so moves are refused.
    EXPECT_EQ(engine.exchange("e2e4\n"), "Illegal move: e2e4\n");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Replies, UndoAndRemoveCountTheMovesPlayed) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\n"), " \n");
    EXPECT_EQ(engine.exchange("undo\n"), "Cannot undo move\n");
    EXPECT_EQ(engine.exchange("black\nundo\n"), "Cannot undo move\n");  // still ply 1
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\ne2e4\n"), " \n");
    EXPECT_EQ(engine.exchange("remove\n"), "Cannot remove last move\n");
    EXPECT_EQ(engine.exchange("e7e5\nremove\n"), "");
    // Both moves are gone: white is to move in the start position again.
    EXPECT_EQ(engine.exchange("e7e5\n"), "Illegal move: e7e5\n");
    EXPECT_EQ(engine.exchange("e2e4\nundo\nundo\n"), "Cannot undo move\n");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Replies, LearnCreatesTheLearnFileOnce) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("learn\n"), "Created empty learn file.\n\nLearning is on.\n");
    EXPECT_EQ(std::filesystem::file_size(folders.work + "/vt-3k.Tarl200604b.Quick2rdP8.bin"), 4194304u);
    EXPECT_EQ(engine.exchange("learn\n"), "Learning is on.\n");
    EXPECT_EQ(engine.quit(), 0);
}

bool fileHasNonZeroByte(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    for (char c; in.get(c);)
        if (c != 0) return true;
    return false;
}

// End to end: "quit" saves what "result" taught, and only a decided game teaches.
TEST(Replies, ResultTeachesTheSavedLearnFileOnlyWhenDecided) {
    const std::string file = "/vt-3k.Tarl200604b.Quick2rdP8.bin";
    for (const char* result : {"1-0", "1/2-1/2"}) {
        EngineFolders folders;
        EngineProcess engine(folders);
        EXPECT_EQ(engine.exchange("learn\nvariant crazyhouse\nforce\ne2e4\ne7e5\n"),
                  "Created empty learn file.\n\nLearning is on.\n \n");
        EXPECT_EQ(engine.exchange(std::string("result ") + result + "\n"), "");
        EXPECT_EQ(engine.quit(), 0);
        EXPECT_EQ(std::filesystem::file_size(folders.work + file), 4194304u);
        EXPECT_EQ(fileHasNonZeroByte(folders.work + file), std::string(result) == "1-0") << result;
    }
}

// A game played in force mode: every move but the last must be answered
// with nothing, the last with `last`.
struct ForcedGame {
    const char* name;
    const char* setup;
    std::vector<std::string> moves;
    const char* last;
};

const ForcedGame FORCED_GAMES[] = {
    {"CoordinateMateByBlack", "variant crazyhouse", {"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1 {Black Mates}\n"},
    {"AlgebraicMateByWhite", "variant crazyhouse",
     {"e4", "e5", "Bc4", "Nc6", "Qh5", "Nf6", "Qxf7#"}, "1-0 {White Mates}\n"},
    // The same check in bughouse: a piece from the partner could still block it.
    {"BughouseBlockableCheckIsNoMate", "variant bughouse", {"f2f3", "e7e5", "g2g4", "d8h4"}, ""},
    {"BughouseDropMate", "variant bughouse\nholding [] [q]",
     {"f2f3", "e7e5", "g2g4", "f8c5", "a2a3", "Q@f2"}, "0-1 {Black Mates}\n"},
    {"CrazyhouseDropsOfCapturedPieces", "variant crazyhouse",
     {"e4", "d5", "exd5", "Qxd5", "P@e6", "p@e2"}, ""},
    {"CastlingWordsForBothSides", "variant crazyhouse",
     {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "O-O", "g8f6", "d2d3", "e8g8", "g1h1", "g8h8"}, ""},
    {"CastlingByCoordinatesAndZeros", "variant crazyhouse",
     {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "e1g1", "Nf6", "d3", "0-0", "Kh1", "Kh8"}, ""},
    {"PromotionLetters", "variant bughouse\nholding [] [nn]",
     {"a2a4", "N@b4", "a4a5", "N@d4", "a5a6", "b4c2", "d1c2", "d4c2", "e1d1", "h7h6", "a6b7", "h6h5",
      "b7a8=Q", "h5h4", "a8b8"}, ""},
};

class ForcedGames : public ::testing::TestWithParam<ForcedGame> {};

TEST_P(ForcedGames, AnswerEachMoveExactly) {
    const ForcedGame& g = GetParam();
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange(std::string(g.setup) + "\nforce\n"), " \n");
    for (std::size_t i = 0; i < g.moves.size(); ++i)
        EXPECT_EQ(engine.exchange(g.moves[i] + "\n"), i + 1 == g.moves.size() ? g.last : "") << g.moves[i];
    EXPECT_EQ(engine.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Moves, ForcedGames, ::testing::ValuesIn(FORCED_GAMES),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(Moves, AMateEndsTheGameAndMovesAreRefusedAfterwards) {
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.send("xboard\n");
    EXPECT_EQ(engine.takeUntil("tellics gameend4\n"), GAME_END);
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\nf2f3\ne7e5\ng2g4\n"), HELLO);
    engine.send("d8h4\n");
    EXPECT_EQ(engine.takeUntil("tellics gameend4\n"), "0-1 {Black Mates}\n" + GAME_END);
    EXPECT_EQ(engine.exchange("a2a3\n"), "Illegal move: a2a3\n");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Moves, IllegalAndUnreadableMovesInAGame) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant bughouse\nforce\n"), " \n");
    const Reply replies[] = {
        {"e2e5", "Illegal move: e2e5\n"},
        {"e7e5", "Illegal move: e7e5\n"},  // not black's turn
        {"Q@e4", "Illegal move: Q@e4\n"},  // nothing in hand
        {"Nd2", "Illegal move: Nd2\n"},
        {"xyzzy plugh", "Illegal move: xyzzy plugh\n"},
        {"Nf3 extra words", ""},
    };
    for (const Reply& r : replies) EXPECT_EQ(engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    EXPECT_EQ(engine.quit(), 0);
}

// Each step: a holding line or a move, and the reply it must get.
TEST(Holding, SetsBothHandsInBughouseOnly) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\nholding [PPN] [q]\nP@e4\n"), " \nIllegal move: P@e4\n");
    EXPECT_EQ(engine.exchange("variant bughouse\nforce\nholding [PPN] [q]\n"), " \n");
    const Reply steps[] = {
        {"holding [PK] []", ""},                     // malformed: the hands stay as they were
        {"holding [PPPPPPPPPPPPPPPPP] []", ""},      // 17 pawns: refused
        {"holding [PQ", ""},                         // no closing bracket
        {"holding [Q] [1]", ""},                     // a digit
        {"P@e4", ""},
        {"Q@e5", ""},
        {"P@d4", ""},
        {"Q@d5", "Illegal move: Q@d5\n"},  // black's only queen is on the board
        {"p@d5", "Illegal move: p@d5\n"},
        {"e7e6", ""},
        {"P@c4", "Illegal move: P@c4\n"},  // white had two pawns
        {"N@c3", ""},
        {"holding [] [pP]", ""},           // black: two pawns; white: nothing
        {"P@d5", ""},
        {"N@f3", "Illegal move: N@f3\n"},
        {"a2a3", ""},
        {"p@c6", ""},
        {"P@b3", "Illegal move: P@b3\n"},
    };
    for (const Reply& r : steps) EXPECT_EQ(engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    EXPECT_EQ(engine.quit(), 0);
}

// Random bytes, control characters and over-long words, mixed with real
// command words carrying garbage, must leave an engine that still answers.
TEST(Robustness, RandomLinesNeverBreakTheEngine) {
    EngineFolders folders;
    EngineProcess engine(folders);
    std::mt19937 rng(20240611);
    const std::vector<std::string> words = {
        "variant", "reset",  "holding", "ptell",   "partner", "tellics", "time",   "otim",  "rating",
        "undo",   "remove",  "force",   "result",  "resign",  "?",      "sd",    "qvalue",
        "capext",  "easy",   "hard",    "e2e4",    "P@e4",    "O-O",     "Nf3",    "xboard", "new",
        "personality", "bughouse", "[PPN]", "[q]", "help", "sit", "99999999999", "-7", "e7e8=Q"};
    auto randomByte = [&] {
        const int c = int(rng() % 256);
        return char(c == '\n' ? ' ' : c);
    };
    // Lines stay short on average: the input ring passes 512 bytes per poll,
    // so volume, not variety, would set the test's duration.
    auto randomLine = [&] {
        std::string line;
        const unsigned kind = rng() % 32;
        if (kind == 0) {  // one over-long word
            line.assign(300 + rng() % 400, char('a' + rng() % 26));
        } else if (kind < 12) {  // raw bytes, NUL and control characters included
            for (int n = int(rng() % 60); n > 0; --n) line += randomByte();
        } else {  // command words with garbage between them
            for (int n = 1 + int(rng() % 5); n > 0; --n) {
                line += words[rng() % words.size()];
                if (rng() % 3 == 0) line += randomByte();
                line += ' ';
            }
        }
        return line;
    };
    int answered = 0;
    for (int batch = 0; batch < 60; ++batch) {
        std::string lines;
        // "force" keeps every game in the interface's hands ("go" and "hash" stay
        // off the list: thinking and reallocating would only slow the test down).
        for (int i = 0; i < 50; ++i) lines += randomLine() + "\nforce\n";
        const std::string got = engine.exchange(lines);
        if (got.rfind("<timeout>", 0) == 0) break;
        ++answered;
    }
    EXPECT_EQ(answered, 60);
    EXPECT_TRUE(engine.running());
    // A clean game still works after the noise. The noise may have left a
    // game-end notice pending, so only the presence of each reply is checked.
    engine.send("partner\n");
    EXPECT_TRUE(engine.waitFor("tellics set formula f4 && f2\n"));
    engine.send("variant crazyhouse\nforce\nf2f3\ne7e5\ng2g4\nd8h4\n");
    EXPECT_TRUE(engine.waitFor("0-1 {Black Mates}\n"));
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
}  // namespace vantrel
