// The weight fitter reads game records the way tools/match and xboard write
// them: it must keep exactly the positions of the games it can replay, hold
// out every tenth game, refuse what it cannot read, and never end a fit with
// a larger error than it began with.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string tuneBinary() { return fs::path(VANTREL_BINARY).parent_path() / "vantrel-tune"; }

int runTune(const std::string& arguments, std::string& text) {
    std::FILE* run = ::popen((tuneBinary() + " " + arguments + " 2>&1").c_str(), "r");
    if (run == nullptr) return -1;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), run)) > 0;) text.append(buffer.data(), n);
    const int status = ::pclose(run);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ten plies with captures, drops from both hands, a check and clock comments.
const char* const GOOD_GAME = R"([Event "t"]
[White "a"]
[Black "b"]
[Variant "crazyhouse"]
[Result "1-0"]

1. e4 {60.0} 1... d5 {60.0} 2. exd5 {59.1} 2... Qxd5 {58.0} 3. Nc3 Qa5 4. P@b4
Qxb4 5. Nf3 P@e4 6. Bb5+ c6 {White mates} 1-0

)";

std::string game(const char* variant, const char* result, const char* moves) {
    return std::string("[Event \"t\"]\n[Variant \"") + variant + "\"]\n[Result \"" + result + "\"]\n\n" + moves +
           " " + result + "\n\n";
}

fs::path writeRecords(const std::string& name, const std::string& text) {
    const fs::path file = fs::temp_directory_path() / ("vantrel-tune-test-" + name + ".pgn");
    std::ofstream(file) << text;
    return file;
}

TEST(TuneRecords, KeepsTheReplayableGamesAndHoldsOutEveryTenth) {
    std::string records;
    for (int i = 0; i < 10; ++i) records += GOOD_GAME;
    records += game("crazyhouse", "0-1", "1. e4 e5 2. Ke3 Nc6");         // an illegal king move
    records += game("bughouse", "1-0", "1. e4 e5");                       // another variant
    records += game("crazyhouse", "*", "1. e4 e5");                       // no result
    const fs::path file = writeRecords("games", records);

    std::string text;
    ASSERT_EQ(runTune("--all --from 0 --rounds 0 " + file.string(), text), 0) << text;
    // Twelve plies a game, the position before each move: nine games fitted, one held out.
    EXPECT_NE(text.find("10 games read, 3 left out; 108 positions to fit, 12 held out"), std::string::npos) << text;

    text.clear();
    ASSERT_EQ(runTune("--all --from 4 --rounds 0 " + file.string(), text), 0) << text;
    EXPECT_NE(text.find("72 positions to fit, 8 held out"), std::string::npos) << text;
    fs::remove(file);
}

TEST(TuneRecords, RefusesWhatItCannotUse) {
    std::string text;
    EXPECT_EQ(runTune("/nonexistent/games.pgn", text), 1);
    EXPECT_NE(text.find("cannot read /nonexistent/games.pgn"), std::string::npos) << text;

    const fs::path empty = writeRecords("empty", game("bughouse", "1-0", "1. e4 e5"));
    text.clear();
    EXPECT_EQ(runTune(empty.string(), text), 1);
    EXPECT_NE(text.find("no positions to fit"), std::string::npos) << text;
    fs::remove(empty);

    for (const char* bad : {"", "--rounds", "--rounds -1", "--from x games.pgn", "--speed games.pgn"}) {
        text.clear();
        EXPECT_EQ(runTune(bad, text), 2) << bad;
        EXPECT_NE(text.find("usage: vantrel-tune"), std::string::npos) << bad;
    }
}

// Each step is kept only if it lowers the error, so the last round's error is
// at most the first; on games White always wins, some step must pay.
TEST(TuneFit, EndsWithASmallerErrorThanItStarts) {
    std::string records;
    for (int i = 0; i < 10; ++i) records += GOOD_GAME;
    const fs::path file = writeRecords("fit", records);
    std::string text;
    ASSERT_EQ(runTune("--all --from 0 --rounds 3 " + file.string(), text), 0) << text;
    fs::remove(file);

    double first = 0, last = 0;
    const std::size_t at = text.find(": error ");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + at, ": error %lf", &first), 1) << text;
    const std::size_t end = text.rfind(", error ");
    ASSERT_NE(end, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + end, ", error %lf", &last), 1) << text;
    EXPECT_LT(last, first) << text;
    EXPECT_NE(text.find("BOARD_VALUE = {0, "), std::string::npos) << text;
}

}  // namespace
}  // namespace vantrel
