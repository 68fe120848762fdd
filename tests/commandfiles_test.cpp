// Configuration and personality files: where they are found, in which order
// their lines run against the command line, and how bad files are survived.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/engineprocess.h"

namespace vantrel {
namespace {

enum Place { DB = 1, WORK = 2, HOME = 4 };

struct LookupCase {
    const char* name;
    int placesWithFile;
    bool setDbDirectory;
    bool setHome;
    const char* expected;  // the relayed word tells which copy ran
};

const LookupCase LOOKUP_CASES[] = {
    {"DbDirectoryFirst", DB | WORK | HOME, true, true, "\ntellics db\n"},
    {"WorkingDirectoryWhenDbHasNone", WORK | HOME, true, true, "\ntellics work\n"},
    {"HomeLast", HOME, true, true, "\ntellics home\n"},
    {"DbIgnoredWhenUnset", DB | HOME, false, true, "\ntellics home\n"},
    {"HomeIgnoredWhenUnset", HOME, true, false, ""},
    {"NoFileAnywhere", 0, true, true, ""},
};

class ConfigurationLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ConfigurationLookup, FirstPlaceHoldingTheFileWins) {
    const LookupCase& c = GetParam();
    EngineFolders folders;
    if (c.placesWithFile & DB) EngineFolders::writeFile(folders.db, CONFIG_FILE_NAME, "tellics db\n");
    if (c.placesWithFile & WORK) EngineFolders::writeFile(folders.work, CONFIG_FILE_NAME, "tellics work\n");
    if (c.placesWithFile & HOME) EngineFolders::writeFile(folders.home, CONFIG_FILE_NAME, "tellics home\n");
    EngineProcess::Options options;
    options.setDbDirectory = c.setDbDirectory;
    options.setHome = c.setHome;
    EngineProcess engine(folders, options);
    EXPECT_EQ(engine.exchange(""), c.expected);
    EXPECT_EQ(engine.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, ConfigurationLookup, ::testing::ValuesIn(LOOKUP_CASES),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(ConfigurationFile, EveryLineRunsAndTheCommandLineFollows) {
    EngineFolders folders;
    // The last line has no line feed; an over-long line is refused whole, so
    // that no tail of it (a remark holding "quit") can run as a command.
    EngineFolders::writeFile(folders.work, CONFIG_FILE_NAME,
                             "tellics first\n\nping 1\n" + std::string(600, 'z') + "\n" + std::string(511, 'r') +
                                 "quit\n" + std::string(511, 's') + "\ntellics last");
    EngineProcess::Options options;
    options.args = {"stray", "-tellics", "cmdline", "extra", "-st", "30", "-sd", "4"};
    EngineProcess engine(folders, options);
    // Lines from files keep their line feed, and the Illegal move reply echoes it.
    EXPECT_EQ(engine.exchange(""), "\ntellics first\nIllegal move: ping 1\n\nError (line too long): ignored\n"
                                   "Error (line too long): ignored\nIllegal move: " +
                                       std::string(511, 's') +
                                       "\n\n\ntellics last\n\ntellics cmdline\n");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(ConfigurationFile, QuitEndsStartup) {
    EngineFolders folders;
    EngineFolders::writeFile(folders.home, CONFIG_FILE_NAME, "tellics before\nquit\ntellics after\n");
    EngineProcess::Options options;
    options.args = {"-tellics", "cmdline"};
    EngineProcess engine(folders, options);
    EXPECT_EQ(engine.waitForExit(), 0);
    EXPECT_EQ(engine.afterStartup(), "\ntellics before\n");
}

TEST(ConfigurationFile, UnreadableFileIsSkipped) {
    EngineFolders folders;
    // A directory of that name opens but cannot be read.
    std::filesystem::create_directory(folders.work + "/" + CONFIG_FILE_NAME);
    EngineFolders::writeFile(folders.home, CONFIG_FILE_NAME, "tellics home\n");
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange(""), "");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(ConfigurationFile, OverLongPlacesAreSkipped) {
    EngineFolders folders;
    EngineFolders::writeFile(folders.work, CONFIG_FILE_NAME, "tellics work\n");
    // DB_DIRECTORY itself is too long for a path; HOME is never reached.
    const std::string deep = folders.db + "/" + std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                             std::string(200, 'f');
    std::filesystem::create_directories(deep);
    EngineFolders::writeFile(deep, CONFIG_FILE_NAME, "tellics deep\n");
    EngineProcess::Options options;
    options.dbDirectory = deep;
    EngineProcess engine(folders, options);
    EXPECT_EQ(engine.exchange(""), "\ntellics work\n");
    EXPECT_EQ(engine.quit(), 0);
}

const std::string HELLO = "tellics kibitz Hello from Vantrel 3k.Tarl200604b.Quick2rdP8";

TEST(Personality, AppliedAtEachNewGameAndNamedInTheHello) {
    EngineFolders folders;
    EngineFolders::writeFile(folders.work, CONFIG_FILE_NAME, "personality aggressive.txt\n");
    EngineFolders::writeFile(folders.db, "aggressive.txt", "bcfactor 9\n");
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange(""), "found personality\n");
    engine.send("xboard\n");
    EXPECT_EQ(engine.takeUntil("tellics gameend4\n"),
              "tellics gameend1\ntellics gameend2\ntellics gameend3\ntellics gameend4\n");
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\n"), HELLO + " Personality: aggressive.txt \n");
    EXPECT_EQ(engine.exchange("variant bughouse\nforce\n"), HELLO + " Personality: aggressive.txt \n");
    EXPECT_EQ(engine.quit(), 0);
}

// A file that is not there, from the console or the configuration file, is
// refused and never named in a greeting; a folder of that name is no file.
TEST(Personality, AFileThatIsNotThereIsRefused) {
    EngineFolders folders;
    EngineFolders::writeFile(folders.work, CONFIG_FILE_NAME, "personality missing.txt\n");
    std::filesystem::create_directory(folders.work + "/folder.txt");
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange(""), "Error (personality file not found): missing.txt\n");
    EXPECT_EQ(engine.exchange("personality no-such-file.txt\npersonality folder.txt\npersonality\n"),
              "Error (personality file not found): no-such-file.txt\n"
              "Error (personality file unreadable): folder.txt\n"
              "Error (personality file not found): \n");
    EXPECT_EQ(engine.exchange("reset\nforce\n"), " \n");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Personality, AnEleventhRegistrationIsRefused) {
    EngineFolders folders;
    for (int i = 0; i <= 10; ++i) EngineFolders::writeFile(folders.work, "p" + std::to_string(i) + ".txt", "");
    EngineProcess engine(folders);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(engine.exchange("personality p" + std::to_string(i) + ".txt\n"), "found personality\n");
    EXPECT_EQ(engine.exchange("personality p10.txt\n"), "Too many personalities (at most 10), p10.txt ignored\n");
    EXPECT_EQ(engine.quit(), 0);
}

// A game started inside a personality file is the game the personality was
// chosen for: it neither chooses again nor greets again.
TEST(Personality, GamesStartedByTheFileAddNoGreetingAndNoPersonality) {
    EngineFolders folders;
    EngineFolders::writeFile(folders.work, "loop.txt", "reset\n");
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += "variant crazyhouse\n";
    EngineFolders::writeFile(folders.work, "eight.txt", eight + "bcfactor 9\n");
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("personality loop.txt\n"), "found personality\n");
    EXPECT_EQ(engine.exchange("reset\nforce\n"), " Personality: loop.txt \n");
    EXPECT_EQ(engine.exchange("e2e4\n"), "");  // the game is on
    EXPECT_EQ(engine.quit(), 0);

    EngineProcess other(folders);
    other.send("xboard\n");
    other.takeUntil("tellics gameend4\n");  // the main loop's notice, before any game
    other.exchange("personality eight.txt\n");
    EXPECT_EQ(other.exchange("variant bughouse\nforce\n"), HELLO + " Personality: eight.txt \n");
    EXPECT_EQ(other.exchange("holding [Q] []\nQ@e4\n"), "");  // bughouse rules: the interface's game won
    EXPECT_EQ(other.quit(), 0);
}

}  // namespace
}  // namespace vantrel
