// The "hash" command as the interface sees it: the size report, the refusal
// and the 16 MB fallback.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/engineprocess.h"

namespace vantrel {
namespace {

const std::string TOO_SMALL = "The transposition table size must be > 16777216 bytes\n";

struct HashCase {
    const char* line;
    std::string expected;
};

const HashCase HASH_CASES[] = {
    {"hash 32", "Created 33554432 byte transposition table and 4194304 byte learn table.\n\n"},
    {"hash 16", TABLE_CREATION_LINE},
    {"hash 47", "Created 33554432 byte transposition table and 4194304 byte learn table.\n\n"},
    {"hash 15", TOO_SMALL + TABLE_CREATION_LINE},
    {"hash 0", TOO_SMALL + TABLE_CREATION_LINE},
    {"hash", TOO_SMALL + TABLE_CREATION_LINE},
    {"hash -5", TOO_SMALL + TABLE_CREATION_LINE},
    {"hash -2147483648", TOO_SMALL + TABLE_CREATION_LINE},
    // No machine has two petabytes: refused before anything is touched.
    {"hash 99999999999", "Not enough memory to make the transposition tables\n" + std::string(TABLE_CREATION_LINE)},
};

TEST(Hash, ReportsTheSizeOrFallsBackTo16MB) {
    EngineFolders folders;
    EngineProcess engine(folders);
    for (const HashCase& c : HASH_CASES) EXPECT_EQ(engine.exchange(std::string(c.line) + "\n"), c.expected) << c.line;
    // The tables work after all of it.
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\nf2f3\ne7e5\ng2g4\nd8h4\n"), " \n0-1 {Black Mates}\n");
    EXPECT_EQ(engine.quit(), 0);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the engine has learned, from the file and from this session's games,
// must reach the file at "quit" whatever table size is asked for meanwhile.
TEST(Hash, ResizingKeepsWhatWasLearned) {
    const std::string learnFile = "/vt-3k.Tarl200604b.Quick2rdP8.bin";
    const std::string game = "learn\nvariant crazyhouse\nforce\ne2e4\ne7e5\nresult 1-0\n";
    std::string learned;
    {
        EngineFolders folders;
        EngineProcess engine(folders);
        engine.exchange(game);
        EXPECT_EQ(engine.quit(), 0);
        learned = fileBytes(folders.work + learnFile);
    }
    ASSERT_EQ(learned.size(), 4194304u);
    ASSERT_NE(learned, std::string(learned.size(), '\0'));
    for (const char* resize : {"hash 32\n", "hash 8\n"}) {
        EngineFolders folders;
        EngineProcess engine(folders);
        engine.exchange(game);
        engine.exchange(resize);
        EXPECT_EQ(engine.quit(), 0);
        EXPECT_TRUE(fileBytes(folders.work + learnFile) == learned) << resize;
    }
}

}  // namespace
}  // namespace vantrel
