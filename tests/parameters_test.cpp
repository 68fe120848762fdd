// The "hash" command as the interface sees it: the size report, the refusal
// and the 16 MB fallback.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantrel
