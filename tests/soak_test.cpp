// The soak driver must catch what it is there to catch: stand-in engines,
// small scripts, break the rules one way each, and the driver has to end
// with exit code 1 and name the fault.
#include <sys/stat.h>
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

std::string soakBinary() { return fs::path(VANTREL_BINARY).parent_path() / "vantrel-soak"; }

struct FakeEngineCase {
    const char* name;
    const char* onGo;  // the shell commands the stand-in runs when told "go"
    const char* fault;  // what the driver must report
};

// Answers every line as the engine would answer an unknown word, which is
// all the driver's markers need.
const char* const SCRIPT_HEAD = R"(#!/bin/sh
while IFS= read -r line; do
  case "$line" in
    go) )";
const char* const SCRIPT_TAIL = R"( ;;
    learn) echo "Learning is on." ;;
    xboard|variant*|reset*|sd*|hard|easy|time*|otim*) ;;
    *) echo "Illegal move: $line" ;;
  esac
done
)";

const FakeEngineCase FAKE_ENGINES[] = {
    {"IllegalMove", "echo 'move e2e5'", "sent an illegal move: move e2e5"},
    {"MoveInAnotherForm", "echo 'move Nf3'", "sent a move in an unexpected form: move Nf3"},
    {"EndsInTheGame", "exit 3", "ended (status 3)"},
};

class SoakDriver : public ::testing::TestWithParam<FakeEngineCase> {};

TEST_P(SoakDriver, ReportsTheFault) {
    const FakeEngineCase& c = GetParam();
    const fs::path folder = fs::temp_directory_path() / ("vantrel-soak-test-" + std::string(c.name));
    fs::create_directories(folder);
    const fs::path script = folder / "engine.sh";
    std::ofstream(script) << SCRIPT_HEAD << c.onGo << SCRIPT_TAIL;
    fs::permissions(script, fs::perms::owner_all);

    const std::string command = soakBinary() + " --seconds 5 --seed 1 --long-every 1000000 --engine " + script.string() + " 2>&1";
    std::FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string text;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), run)) > 0;) text.append(buffer.data(), n);
    const int status = ::pclose(run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find(c.fault), std::string::npos) << text;
    // The transcript of a failed run is kept; its folder is named in the output.
    const std::string kept = "kept in ";
    const std::size_t at = text.find(kept);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string soakFolder = text.substr(at + kept.size(), text.find(' ', at + kept.size()) - at - kept.size());
    EXPECT_TRUE(fs::exists(soakFolder + "/transcript.txt")) << soakFolder;
    fs::remove_all(soakFolder);
    fs::remove_all(folder);
}

std::string caseName(const ::testing::TestParamInfo<FakeEngineCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(FakeEngines, SoakDriver, ::testing::ValuesIn(FAKE_ENGINES), caseName);

// The interface may start the next game while an engine is on move: a move
// that crossed the new game on its way is no fault of the engine's.
TEST(SoakDriverRun, AMoveThatCrossedANewGameIsNoFault) {
    const std::string command = soakBinary() + " --seconds 4 --seed 7 --sd-max 3 --long-every 1000000 "
                                "--new-game-every 2 --engine " + std::string(VANTREL_BINARY) + " 2>&1";
    std::FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string text;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), run)) > 0;) text.append(buffer.data(), n);
    const int status = ::pclose(run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("new game"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantrel
