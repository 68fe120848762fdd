/*
 * Runs the engine as a separate process in its test and speedtest modes and compares its output,
 * error text and exit status with what a given game file should produce. The tests write a small
 * file, the shared fixture starts the engine on it and waits for it to end, and the expected text
 * is built from the same ten board-A moves that the file holds. Suggested moves are checked a
 * second way: the game is replayed on the test's own GameBoard, and each suggestion must be legal
 * at the point where it was printed.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/types.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"

namespace vantrel {
namespace {

const std::string USAGE_TEST = "Usage:\nvantrel test <input file> <positionNr*> <Color*>  * = optional";
const std::string USAGE_SPEED = "Usage:\nvantrel speedtest <input file>";
// Begins with two line breaks because it follows the last echoed text directly, such as "6." when
// a result token stands where white's sixth move would be.
const std::string NO_STATISTICS_YET =
    "\n\n Searches overall: 0\nQSearches overall: 0\nClockTicks       : 0\nmNPS             : 0\n\n";

// Tags, comments, board-B moves in between and before, both letter cases;
// the file ends after black's fifth move on board A, without a result.
const std::string FIVE_MOVES =
    "[Event \"fixture\"]\n[Site \"two boards\"]\n\n"
    "{Board B moves come first now and then.}\n"
    "1B. d4 1A. e4 1b. d5 {B} 1a. e5 2A. Nf3 2B. c4\n"
    "2a. Nc6 2b. e6 3A. Bb5 3a. a6 3B. Nc3 4A. Ba4 {the pin stays} 4a. Nf6 3b. Nf6\n"
    "5A. O-O 4B. Bg5 5a. Be7 4b. Be7\n";
// Element k-1 is the k-th ply on board A, so even indices are white's moves. Keep it in step with
// FIVE_MOVES and FIVE_MOVES_ECHO.
const std::vector<std::string> FIVE_MOVES_A = {"e4", "e5",  "Nf3", "Nc6", "Bb5",
                                               "a6", "Ba4", "Nf6", "O-O", "Be7"};
// The trailing space belongs to the echo of Be7; expectations append "6." or the end-of-file text
// straight to it.
const std::string FIVE_MOVES_ECHO = "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 ";

// Puts a backslash before each regex metacharacter, so "1.e4 " becomes "1\.e4 " and its dot
// matches only a dot. In the replacement, $& is the matched character and the backslash before it
// is literal.
std::string escapeRegex(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

struct ModeResult {
    std::string out, err;  // out: after the start-up text
    int status;
};

// Fresh folders with a shallow fixed depth, so every suggestion is quick.
class ModeRun : public ::testing::Test {
protected:
    void SetUp() override { EngineFolders::writeFile(folders.db, CONFIG_FILE_NAME, "sd 2\n"); }
    std::string write(const std::string& name, const std::string& text) {
        EngineFolders::writeFile(folders.work, name, text);
        return folders.work + "/" + name;
    }
    // Waits for the process to end before reading its streams, so the texts are complete when they
    // are compared.
    ModeResult run(const std::vector<std::string>& args) {
        EngineProcess::Options options;
        options.args = args;
        EngineProcess engine(folders, options);
        const int status = engine.waitForExit(120000);
        return {engine.afterStartup(), engine.stderrText(), status};
    }
    EngineFolders folders;
};

TEST_F(ModeRun, WrongArgumentCountsGiveTheUsageText) {
    struct Row {
        std::vector<std::string> args;
        // A reference is enough here, as both usage texts are namespace constants that outlive the
        // rows.
        const std::string& usage;
    };
    const std::string game = write("g.bpgn", FIVE_MOVES);
    // One row of each pair has too few arguments and the other one too many: test takes a file and
    // at most two more, speedtest exactly a file.
    for (const Row& row : {Row{{"test"}, USAGE_TEST}, Row{{"test", game, "1", "WHITE", "x"}, USAGE_TEST},
                           Row{{"speedtest"}, USAGE_SPEED}, Row{{"speedtest", game, "x"}, USAGE_SPEED}}) {
        const ModeResult r = run(row.args);
        EXPECT_EQ(r.out, row.usage) << row.args.size();
        EXPECT_EQ(r.status, 1);
    }
}

TEST_F(ModeRun, AFileThatCannotBeOpenedIsNamedAndFails) {
    const std::string missing = folders.work + "/no-such-game.bpgn";
    for (const char* mode : {"test", "speedtest"}) {
        const ModeResult r = run({mode, missing});
        EXPECT_EQ(r.out, "") << mode;
        // Searches for the message instead of comparing the whole text, so anything around it on
        // standard error is tolerated.
        EXPECT_NE(r.err.find("Cannot open game file " + missing), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1) << mode;
    }
}

// Replays with a target that is never reached, so no search output mixes in.
struct ReplayCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string file;
    std::string out;
    std::string err;
};

// ModeRun is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TestModeReplay : public ModeRun, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(TestModeReplay, EchoesBoardAAndEndsAsTheFileSays) {
    const ModeResult r = run({"test", write("g.bpgn", GetParam().file), "99", "WHITE"});
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, GetParam().err);
    // Zero is expected for the illegal moves and the unterminated comment too; the faults show
    // only in the texts.
    EXPECT_EQ(r.status, 0);
}

// White's move number is echoed before the next token is read, so a file that stops after a black
// move ends in "6." plus the end-of-file text. One that stops after white's move has no new
// number: "1.e4 " plus "  EOF" gives three spaces. Whatever follows a result token, such as 6A.
// d4, leaves no trace in the output.
INSTANTIATE_TEST_SUITE_P(
    Files, TestModeReplay,
    ::testing::Values(
        ReplayCase{"EndOfFileWithoutResult", FIVE_MOVES, FIVE_MOVES_ECHO + "6.  EOF \n\n", ""},
        ReplayCase{"ResultToken", FIVE_MOVES + "1/2-1/2 6A. d4", FIVE_MOVES_ECHO + "6." + NO_STATISTICS_YET,
                   ""},
        // the mating move is played and announced, but not echoed
        ReplayCase{"MateOnBoardA", "1A. f3 1B. e4 1a. e5 2A. g4 2a. Qh4# {mate} 0-1",
                   "1.f3 e5 2.g4 0-1 {Black Mates}\n" + NO_STATISTICS_YET, ""},
        // only board A is replayed, so a piece from board B is not in hand
        ReplayCase{"IllegalDrop", "1A. e4 1a. e5 2A. N@f3 2a. Nc6",
                   "1.e4 e5 2.Illegal move in file: N@f3\n", ""},
        ReplayCase{"CommentTakenAsMove", "1A. {odd} e4", "1.Illegal move in file: {odd} \n", ""},
        ReplayCase{"UnterminatedComment", "1A. e4 {never closed 1a. e5", "1.e4   EOF \n\n",
                   "Error parsing BGPN file, unterminated {\n"},
        ReplayCase{"EmptyFile", "", "1.  EOF \n\n", ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct TargetCase {
    const char* name;
    std::vector<std::string> args;  // after the file name
    std::set<int> examined;         // positions by the number of moves played before them
};

class TestModeTargets : public ModeRun, public ::testing::WithParamInterface<TargetCase> {};

// Every suggestion comes right after its position's move and is legal there.
TEST_P(TestModeTargets, SuggestsExactlyInTheChosenPositions) {
    std::vector<std::string> args{"test", write("g.bpgn", FIVE_MOVES)};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ModeResult r = run(args);
    ASSERT_EQ(r.status, 0);

    // The whole expected output becomes one pattern, with one capture group for each examined
    // position. Positions that are not examined leave no gap, so a suggestion printed there breaks
    // the match.
    std::string pattern;
    for (int k = 1; k <= int(FIVE_MOVES_A.size()); ++k) {
        // Odd plies are white's and carry the number: k = 9 gives 9 / 2 + 1 = 5.
        if (k % 2 == 1) pattern += std::to_string(k / 2 + 1) + "\\.";
        pattern += escapeRegex(FIVE_MOVES_A[k - 1] + " ");
        // The search output may span lines, which a plain dot would not match, hence [\s\S]; the
        // group takes the rest of the suggestion's line.
        if (GetParam().examined.count(k)) pattern += R"(\n\n[\s\S]*?Vantrel suggests:([^\n]*)\n\n)";
    }
    pattern += escapeRegex("6.  EOF \n\n");
    // Holds iterators into r.out, so r must stay alive and unchanged while the groups are read.
    std::smatch found;
    ASSERT_TRUE(std::regex_match(r.out, found, std::regex(pattern))) << r.out;

    startTestGame(true);
    // Group 0 is the whole match, so the suggestions start at 1.
    std::size_t suggestion = 1;
    for (int k = 1; k <= int(FIVE_MOVES_A.size()); ++k) {
        // The move text has a meaning only in the current position, so each move is parsed just
        // before it is made.
        const Move played = parseMove(GameBoard, FIVE_MOVES_A[k - 1].c_str());
        ASSERT_TRUE(isLegalMove(GameBoard, played)) << FIVE_MOVES_A[k - 1];
        make(GameBoard, played);
        if (!GetParam().examined.count(k)) continue;
        const std::string move = found[suggestion++].str();
        EXPECT_TRUE(isLegalMove(GameBoard, parseMove(GameBoard, move.c_str()))) << move << " after " << k;
    }
}

// Move N with WHITE means the position after 2(N-1) plies, with BLACK one ply later: 5 BLACK is 9,
// 6 WHITE is 10, and 6 BLACK would be 11, past the end. Without a colour the number has no effect.
// The starting position gets no suggestion even when there is no target.
INSTANTIATE_TEST_SUITE_P(Arguments, TestModeTargets,
                         ::testing::Values(TargetCase{"NoTarget", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                           TargetCase{"NumberWithoutColour", {"5"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                           TargetCase{"AfterWhitesFifth", {"5", "BLACK"}, {9}},
                                           TargetCase{"LowerCaseIsWhite", {"5", "black"}, {8}},
                                           TargetCase{"AfterBlacksFifth", {"6", "WHITE"}, {10}},
                                           TargetCase{"BeyondTheFile", {"6", "BLACK"}, {}}),
                         [](const auto& row) { return std::string(row.param.name); });

// The totals are the sums of the searches' own summary lines, the last
// search included, though think only adds a search's counts at the next think.
TEST_F(ModeRun, StatisticsAddUpEverySearch) {
    // The result token is needed because the totals are printed when a result is read, not at a
    // plain end of file.
    const ModeResult r = run({"test", write("g.bpgn", FIVE_MOVES + "1-0\n")});
    ASSERT_EQ(r.status, 0);
    const auto sumAfter = [&](const std::string& label) {
        unsigned long long sum = 0;
        for (std::size_t at = r.out.find(label); at != std::string::npos; at = r.out.find(label, at + 1))
            sum += std::stoull(r.out.substr(at + label.size()));
        return sum;
    };
    const auto valueAfter = [&](const std::string& label) {
        const std::size_t at = r.out.find(label);
        // A missing line yields the largest value instead of 0, so it cannot pass for a real
        // count.
        return at == std::string::npos ? ~0ULL : std::stoull(r.out.substr(at + label.size()));
    };
    // Without this, equal sums of zero would satisfy the comparisons below.
    EXPECT_GT(sumAfter(" searches: "), 0u);
    EXPECT_EQ(valueAfter(" Searches overall: "), sumAfter(" searches: "));
    EXPECT_EQ(valueAfter("QSearches overall: "), sumAfter(" quiesces: "));
    EXPECT_NE(r.out.find("\nmNPS             : "), std::string::npos);
}

// Thirty full moves and white's thirty-first make the 61 plies expected in the table below.
const char* const SHIPPED_GAME_ECHO =
    "1.Nc3 e6 2.e3 Nf6 3.a3 Nc6 4.Nh3 d6 5.Bc4 Ng8 6.Bb5 d5 7.Qf3 Bd7 8.Bxc6 Bxc6 9.N@e5 Nh6 "
    "10.d4 B@f5 11.Qe2 Bd6 12.Nxc6 bxc6 13.B@g5 Bxh3 14.Bxd8 Bxg2 15.Bxc7 N@f3+ 16.Qxf3 Bxf3 "
    "17.Bxd6 N@g2+ 18.Kd2 Q@d7 19.P@c5 Nf5 20.Be5 Ngxe3 21.Bxg7 Nc4+ 22.Ke1 P@g2 23.N@f6+ "
    "Kd8 24.Rg1 Nxg7 25.Nxd7 P@d2+ 26.Bxd2 Nxd2 27.P@e7+ Kc8 28.Q@a5 B@c7 29.Q@b7+ Kxd7 "
    "30.Qaxc7+ Ke8 31."
    "1-0 {White Mates}\nQd7# ";

struct SpeedCase {
    const char* name;
    std::string file;  // the text, or a path into the test data when it begins with '/'
    // Counts plies, not move pairs, and only those stored before reading stopped.
    int storedMoves;
    const char* echo;
};

class SpeedTestRun : public ModeRun, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTestRun, TimesEveryStoredMoveTenThousandTimes) {
    const SpeedCase& c = GetParam();
    // For an empty string, file[0] is the terminating null character, so the empty file takes the
    // write branch.
    const std::string game = c.file[0] == '/' ? std::string(VANTREL_TEST_DATA) + c.file : write("g.bpgn", c.file);
    const ModeResult r = run({"speedtest", game});
    ASSERT_EQ(r.status, 0);
    const std::string rate = R"((\d+|\(too fast to measure\)))";
    // Ten stored plies give 100000 make/unmake pairs and 200000 calls each of eval and MoveGen.
    const std::string pairs = std::to_string(10000 * c.storedMoves), calls = std::to_string(20000 * c.storedMoves);
    const std::string pattern =
        escapeRegex(c.echo) +
        escapeRegex("\n\n Game stored, starting makeUnmake speed test ... \n") + pairs + " make/unmake at " + rate +
        escapeRegex(" make/unmake per second. \n\n\n starting eval() speed test ... \n") + calls + " eval\\(\\) at " +
        rate + escapeRegex(" eval per second. \n\n\n starting MoveGen speed test ... \n") + calls + " MoveGen at " +
        rate + escapeRegex(" MoveGen per second. \n");
    EXPECT_TRUE(std::regex_match(r.out, std::regex(pattern))) << r.out;
}

// An illegal move ends the reading but not the run: the two plies before it are still timed, as
// 20000 make/unmake pairs.
INSTANTIATE_TEST_SUITE_P(
    Files, SpeedTestRun,
    ::testing::Values(SpeedCase{"EndOfFileWithoutResult", FIVE_MOVES, 10,
                                "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7   EOF \n\n"},
                      SpeedCase{"IllegalMove", "1A. e4 1a. e5 2A. N@f3", 2, "1.e4 e5 2.Illegal move in file: N@f3\n"},
                      SpeedCase{"EmptyFile", "", 0, "  EOF \n\n"},
                      // a real game of 61 plies on board A; the game record announces
                      // the mate while the move is stored, and the result token ends it
                      SpeedCase{"ShippedGame", "/bench-game.bpgn", 61, SHIPPED_GAME_ECHO}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vantrel
