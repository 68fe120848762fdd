// The end of standard input ends the session the way "quit" does, in every
// state the engine can be in, and at once; the test modes are not affected.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/engineprocess.h"
#include "tests/playfixture.h"

namespace vantrel {
namespace {

constexpr const char* LEARN_FILE = "vt-3k.Tarl200604b.Quick2rdP8.bin";

struct EndCase {
    const char* name;
    const char* lines;    // sent before the input ends
    const char* waitFor;  // output that shows the engine reached its state
};

const EndCase END_CASES[] = {
    {"Idle", "xboard\n", ""},
    // A 1000 s clock gives a budget of 12.5 s.
    {"Thinking", "variant crazyhouse\ntime 100000\notim 100000\ngo\n", ""},
    {"Pondering", "variant crazyhouse\nhard\nsd 3\nwhite\ngo\n", "pondering "},
    {"Analysing", "variant crazyhouse\nanalyze\n", ""},
    {"AnalysingAfterMoves", "variant crazyhouse\nforce\ne2e4\ne7e5\nanalyze\n", ""},
    // The partner's "sit" makes the engine ignore its clock and search on.
    {"SittingInBughouse", "variant bughouse\nptell sit\nwhite\ngo\n", "tellics ptell sitting\n"},
    {"MatedAndSitting", "variant bughouse\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nholding [] []\nwhite\ngo\n", ""},
};

class EndOfInput : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfInput, EndsTheSessionAtOnceAndSavesTheLearnTable) {
    const EndCase& c = GetParam();
    EngineFolders folders;
    // An old learn file, loaded by "learn" and written anew when the session ends.
    const std::string learnPath = folders.work + "/" + LEARN_FILE;
    std::ofstream(learnPath, std::ios::binary) << std::string(4194304, '\0');
    utimbuf old{1000000000, 1000000000};
    utime(learnPath.c_str(), &old);

    EngineProcess engine{folders, fixedParameters()};
    engine.send("learn\n");
    ASSERT_TRUE(engine.waitFor("Learning is on.\n"));
    engine.send(c.lines);
    if (*c.waitFor) {
        ASSERT_TRUE(engine.waitFor(c.waitFor, 20000)) << engine.stdoutText();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto closed = std::chrono::steady_clock::now();
    engine.closeInput();
    EXPECT_EQ(engine.waitForExit(5000), 0) << engine.stdoutText();
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(2));
    struct stat info {};
    ASSERT_EQ(stat(learnPath.c_str(), &info), 0);
    EXPECT_GT(info.st_mtime, old.modtime);
    EXPECT_EQ(info.st_size, 4194304);
}

INSTANTIATE_TEST_SUITE_P(States, EndOfInput, ::testing::ValuesIn(END_CASES),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(EndOfInputLine, ALastLineWithoutLineEndIsExecutedFirst) {
    EngineFolders folders;
    EngineProcess engine{folders};
    engine.send("xboard\nlearn");
    engine.closeInput();
    EXPECT_EQ(engine.waitForExit(5000), 0);
    EXPECT_NE(engine.stdoutText().find("Learning is on.\n"), std::string::npos) << engine.stdoutText();
    struct stat info {};
    EXPECT_EQ(stat((folders.work + "/" + LEARN_FILE).c_str(), &info), 0);
}

// The test mode reads no commands: with its input closed it runs to its end.
TEST(EndOfInputLine, TheTestModeRunsToItsEnd) {
    EngineFolders folders;
    EngineFolders::writeFile(folders.db, CONFIG_FILE_NAME, "sd 2\n");
    EngineFolders::writeFile(folders.work, "g.bpgn", "[Event \"e\"]\n\n1A. e4 1a. e5 2A. Nf3 2a. Nc6 3A. Bb5\n");
    EngineProcess::Options options;
    options.args = {"test", folders.work + "/g.bpgn"};
    EngineProcess engine{folders, options};
    engine.closeInput();
    EXPECT_EQ(engine.waitForExit(60000), 0);
    EXPECT_NE(engine.stdoutText().find("Vantrel suggests:"), std::string::npos) << engine.stdoutText();
    EXPECT_NE(engine.stdoutText().find("  EOF \n\n"), std::string::npos) << engine.stdoutText();
}

}  // namespace
}  // namespace vantrel
