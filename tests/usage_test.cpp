// Asked about itself on the command line, the program answers and stops at
// once: no banner, no log, no tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/engineprocess.h"

namespace vantrel {
namespace {

struct InformationCase {
    const char* name;
    const char* argument;
    const char* opening;  // what the answer begins with
};

const InformationCase INFORMATION[] = {
    {"Help", "--help", "Usage: vantrel [-COMMAND [ARGUMENT...]]...\n"},
    {"Version", "--version", "Vantrel 3k.Tarl200604b.Quick2rdP8\n"},
};

class Information : public ::testing::TestWithParam<InformationCase> {};

TEST_P(Information, AnswersAndExitsWithoutStartingUp) {
    EngineFolders folders;
    EngineProcess::Options options;
    options.args = {GetParam().argument, "-sd", "3"};
    EngineProcess engine(folders, options);
    EXPECT_EQ(engine.waitForExit(), 0);
    EXPECT_EQ(engine.stdoutText().rfind(GetParam().opening, 0), 0u) << engine.stdoutText();
    EXPECT_EQ(engine.stdoutText().find("Created"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folders.work));
}

INSTANTIATE_TEST_SUITE_P(Arguments, Information, ::testing::ValuesIn(INFORMATION),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Information, HelpNamesTheModesTheGroupsAndTheFiles) {
    EngineFolders folders;
    EngineProcess::Options options;
    options.args = {"--help"};
    EngineProcess engine(folders, options);
    EXPECT_EQ(engine.waitForExit(), 0);
    for (const char* part : {"test GAME-FILE", "speedtest GAME-FILE", "-hash 64", "vt-VERSION.ini", "vt-VERSION.bin"})
        EXPECT_NE(engine.stdoutText().find(part), std::string::npos) << part;
}

// Elsewhere on the line the words keep their meaning: a group of its own.
TEST(Information, LaterOnTheLineItIsACommandGroup) {
    EngineFolders folders;
    EngineProcess::Options options;
    options.args = {"-sd", "2", "--help"};
    EngineProcess engine(folders, options);
    EXPECT_EQ(engine.exchange(""), "Illegal move: -help\n");
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
}  // namespace vantrel
