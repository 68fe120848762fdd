/*
 * Exercises the transposition and learn tables in tt through the calls that allocate, store,
 * probe, age, save and load them. HashTables sets up tables of the smallest size, a board with a
 * fixed key and table age 3; LearnFile adds a folder of its own, and LearnFileSetAside a kind of
 * unusable file. The file tests fill the tables from a seed, then compare snapshots and file
 * bytes. Cases that may give up root rights run in a child process, so that the parent keeps its
 * user and can check the files left behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "search/gamestate.h"
#include "search/hashtables.h"
#include "tests/boardfixture.h"
#include "tests/stdoutcapture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

Board board;

// The tables keep a move as a plain word and do not test it against the board, which holds just
// two kings, so these need not be playable.
constexpr Move MOVE_A = encodeMove(12, 14, PAWN);   // b5-b7
constexpr Move MOVE_B = encodeMove(6, 22, KNIGHT);  // a7-c7
constexpr std::uint64_t KEY = 0x123456789ABCDEF1ULL;

// Returns the text that the allocation prints; its return code comes back through result. The
// capture also keeps that text out of the test output.
std::string allocateQuietly(std::uint64_t bytes, int* result) {
    StdoutCapture capture;
    *result = allocateHashTables(bytes);
    return capture.text();
}

class HashTables : public ::testing::Test {
protected:
    void SetUp() override {
        setupPosition(board, "wKe1 bKe8", WHITE, true);  // a new game advances hashAge
        // KEY replaces the key that belongs to the two kings, so the tests know its bits and can
        // derive others from it. Both this and the age must come after setupPosition, which
        // changes them.
        board.hashKey = KEY;
        searchTotals.hashAge = 3;
        int result;
        allocateQuietly(MIN_HASH_BYTES, &result);
        ASSERT_EQ(result, 0);
    }
    void TearDown() override { gameState = GameState{}; }
};

// The arguments of one storeHash call, in its order. The window decides the kind of bound: with
// alpha 0 and beta 100, a score of 50 is exact, -10 an upper bound and 150 a lower bound.
struct StoreCall {
    int depth;
    Move move;
    int score, alpha, beta;
};
// One or two stores under the same key, then the entry that a probe must find: its bound, depth,
// score and move.
struct ReplacementCase {
    const char* name;
    bool hasFirst;
    StoreCall first;
    bool laterMove;  // the second store comes after a move was played on the game
    StoreCall second;
    int bound, depth, score;
    Move move;
};
constexpr StoreCall EXACT_12 = {12, MOVE_A, 50, 0, 100}, UPPER_12 = {12, MOVE_A, -10, 0, 100};
// At equal age a bound does not displace an exact entry of the same depth, and a shallower bound
// does not displace a bound. A mate score, from 20000 up or -20000 down in these cases, that falls
// outside the window is stored as exact with depth 128, since no deeper search can overturn it:
// 25000 at depth 4 thus replaces a bound of depth 12. Inside the window it keeps the searched
// depth, and -19999 is still an ordinary upper bound.
const ReplacementCase REPLACEMENT_CASES[] = {
    {"exact survives a shallower exact", true, EXACT_12, false, {8, MOVE_B, 60, 0, 100}, BOUND_EXACT, 12, 50, MOVE_A},
    {"exact survives a bound as deep", true, EXACT_12, false, {12, MOVE_B, 150, 0, 100}, BOUND_EXACT, 12, 50, MOVE_A},
    {"bound survives a shallower bound", true, UPPER_12, false, {8, MOVE_B, 150, 0, 100}, BOUND_UPPER, 12, -10, MOVE_A},
    {"bound yields to a shallower exact", true, UPPER_12, false, {8, MOVE_B, 60, 0, 100}, BOUND_EXACT, 8, 60, MOVE_B},
    {"bound yields to a shallower mate", true, UPPER_12, false, {4, MOVE_B, 25000, 0, 100}, BOUND_EXACT, 128, 25000, MOVE_B},
    {"a deeper store replaces exact", true, {8, MOVE_A, 50, 0, 100}, false, {9, MOVE_B, 150, 0, 100}, BOUND_LOWER, 9, 150, MOVE_B},
    {"an older entry yields", true, EXACT_12, true, {4, MOVE_B, -10, 0, 100}, BOUND_UPPER, 4, -10, MOVE_B},
    {"a won mate above beta", false, {}, false, {3, MOVE_A, 25000, -50, 100}, BOUND_EXACT, 128, 25000, MOVE_A},
    {"a lost mate below alpha", false, {}, false, {3, MOVE_A, -20000, -50, 50}, BOUND_EXACT, 128, -20000, MOVE_A},
    {"a mate inside the window keeps its depth", false, {}, false, {6, MOVE_A, 25000, -32000, 32000}, BOUND_EXACT, 6, 25000, MOVE_A},
    {"just short of mate is a bound", false, {}, false, {6, MOVE_A, -19999, -50, 50}, BOUND_UPPER, 6, -19999, MOVE_A},
    {"no move keeps the old word, marked", true, {8, MOVE_A, 50, 0, 100}, false, {12, MOVE_END, 60, 0, 100}, BOUND_EXACT, 12, 60, MOVE_A | MOVE_END},
};

TEST_F(HashTables, StoreFollowsTheReplacementRules) {
    for (const ReplacementCase& c : REPLACEMENT_CASES) {
        // New tables for each case: they share one key and side, so an entry left from the case
        // before would take part in the replacement.
        SetUp();
        const StoreCall& f = c.first;
        if (c.hasFirst) storeHash(board, f.depth, f.move, f.score, f.alpha, f.beta);
        // SetUp left the age at 3, so 4 makes the first entry one move old, and its greater depth
        // no longer protects it.
        if (c.laterMove) searchTotals.hashAge = 4;
        const StoreCall& s = c.second;
        storeHash(board, s.depth, s.move, s.score, s.alpha, s.beta);
        const HashEntry* e = probeHash(board);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->bound(), c.bound) << c.name;
        EXPECT_EQ(e->depth, c.depth) << c.name;
        EXPECT_EQ(e->score, c.score) << c.name;
        EXPECT_EQ(e->move, c.move) << c.name;
        EXPECT_EQ(e->age(), searchTotals.hashAge) << c.name;
    }
}

TEST_F(HashTables, ProbeFindsOnlyTheSamePositionWithTheSameSideToMove) {
    storeHash(board, 8, MOVE_A, 50, 0, 100);
    EXPECT_NE(probeHash(board), nullptr);
    // White and black to move have separate tables, so the entry must not turn up for black
    // although the pieces are the same.
    setSideToMove(board, BLACK);
    EXPECT_EQ(probeHash(board), nullptr);
    setSideToMove(board, WHITE);
    // With 524288 entries the mask is 0x7FFFF, the low 19 bits. Bits 40 and 63 lie outside it, so
    // those keys reach the stored entry and its key check must reject them; bit 16 lies inside and
    // leads to another slot.
    for (std::uint64_t otherBits : {1ULL << 40, 1ULL << 63, 1ULL << 16}) {
        board.hashKey = KEY ^ otherBits;  // the first two share the slot
        EXPECT_EQ(probeHash(board), nullptr) << std::hex << otherBits;
    }
}

// A hit stamps the entry with the current age, so a result still in use
// keeps its protection against shallower stores after the game moves on.
TEST_F(HashTables, AHitRenewsTheAge) {
    storeHash(board, 12, MOVE_A, 50, 0, 100);
    searchTotals.hashAge = 4;
    // This probe does the renewing. Without it the entry would still carry age 3, and the depth 8
    // store below would replace it, as in the case "an older entry yields".
    ASSERT_NE(probeHash(board), nullptr);
    EXPECT_EQ(probeHash(board)->age(), 4);
    storeHash(board, 8, MOVE_B, 60, 0, 100);
    EXPECT_EQ(probeHash(board)->move, MOVE_A);
}

TEST_F(HashTables, AfterAgeingNothingIsFoundAndEveryStoreCountsAsFilled) {
    // Four keys that differ in their low bits, so they fall into four different slots and none of
    // the stores meets another's entry.
    const std::uint64_t keys[] = {KEY, KEY + 1, KEY + 2, KEY + 0x1000};
    int filled = 0;
    for (std::uint64_t k : keys) {
        board.hashKey = k;
        filled += storeHash(board, 8, MOVE_A, 50, 0, 100);
    }
    EXPECT_EQ(filled, 4);  // fresh tables count as empty
    // Ageing leaves the current age at 3 but makes the old entries count as stale: probes miss
    // them, and even a depth 1 store takes the slot from a depth 8 entry and is counted again.
    ageHashTables();
    EXPECT_EQ(searchTotals.hashAge, 3);
    filled = 0;
    for (std::uint64_t k : keys) {
        board.hashKey = k;
        EXPECT_EQ(probeHash(board), nullptr);
        filled += storeHash(board, 1, MOVE_B, 50, 0, 100);
        EXPECT_EQ(storeHash(board, 2, MOVE_B, 50, 0, 100), 0);  // same slot, same age: no new fill
        EXPECT_NE(probeHash(board), nullptr);
    }
    EXPECT_EQ(filled, 4);
}

// A size asked for, and what must come of it: the return code, the number of entries for one side
// and the exact text printed.
struct AllocationCase {
    std::uint64_t bytes;
    int result;
    std::uint64_t entries;
    const char* message;
};
// A size is rounded down to a power of two. An entry takes 16 bytes and there is a table for each
// side, so 50000000 becomes 33554432, which is 1048576 entries a side. The minimum itself is
// accepted, one byte less is refused.
const AllocationCase ALLOCATION_CASES[] = {
    {16777216, 0, 524288, "Created 16777216 byte transposition table and 4194304 byte learn table.\n\n"},
    {50000000, 0, 1048576, "Created 33554432 byte transposition table and 4194304 byte learn table.\n\n"},
    {16777215, -1, 0, "The transposition table size must be > 16777216 bytes\n"},
    {0, -1, 0, "The transposition table size must be > 16777216 bytes\n"},
    // Would wrap to 0 in 32 bits; no machine has a pebibyte.
    {1ULL << 50, -1, 0, "Not enough memory to make the transposition tables\n"},
};

TEST_F(HashTables, AllocationSizesAndMessages) {
    // Physical memory in bytes. It decides whether the huge request below can be expected to fail
    // on this machine.
    const std::uint64_t machine = std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGE_SIZE));
    for (const AllocationCase& c : ALLOCATION_CASES) {
        // The tables never grow past 128 GiB; a machine that has that much would really allocate it.
        if (c.bytes > machine && machine >= (1ULL << 37)) continue;
        int result;
        EXPECT_EQ(allocateQuietly(c.bytes, &result), c.message);
        EXPECT_EQ(result, c.result) << c.bytes;
        EXPECT_EQ(tt.hashEntries, c.entries) << c.bytes;
        EXPECT_EQ(tt.hashMask, c.entries ? c.entries - 1 : 0) << c.bytes;
        // SetUp and the cases before may have left tables behind, so the null checks also show
        // that a refused request drops the old ones and does not leave them in use with a size of
        // 0.
        const bool tables = c.result == 0;
        for (Color side : {WHITE, BLACK}) {
            EXPECT_EQ(tt.hashTables[side] != nullptr, tables) << c.bytes;
            EXPECT_EQ(tt.learnTables[side] != nullptr, tables) << c.bytes;
        }
    }
}

TEST_F(HashTables, WithoutTablesEveryOperationFindsNothing) {
    int result;
    // 1000 bytes is below the minimum, so the request is refused and the tables from SetUp are
    // gone. The calls that follow must cope with null table pointers.
    allocateQuietly(1000, &result);
    // Switched on so that the learn probe does not return 0 merely because learning is off.
    gameState.learningOn = 1;
    storeHash(board, 8, MOVE_A, 50, 0, 100);
    ageHashTables();
    EXPECT_EQ(probeHash(board), nullptr);
    EXPECT_EQ(probeLearn(board), 0);
    // With nothing to save, the call must fail before it creates a file; an empty one left here
    // would later be taken for a learn file.
    EXPECT_EQ(saveLearnFile((fs::temp_directory_path() / "vantrel-no-tables.bin").c_str()), -1);
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "vantrel-no-tables.bin"));
}

TEST_F(HashTables, LearnProbeNeedsLearningCrazyhouseAndTheSamePosition) {
    // The entry is written by hand with the check values of KEY, so the probe accepts it without a
    // game having been learned.
    LearnEntry& e = learnSlot(WHITE, KEY);
    e.checkLow = keyCheckLow(KEY);
    e.checkHigh = keyCheckHigh(KEY);
    // The probe returns a tenth of the stored value, cut toward zero: -57 gives -5, where rounding
    // down would give -6.
    e.learnValue = -57;
    struct {
        int learningOn, crazyhouse;
        Color side;
        std::uint64_t key;
        int expected;
    } cases[] = {
        {1, 1, WHITE, KEY, -5}, {0, 1, WHITE, KEY, 0}, {1, 0, WHITE, KEY, 0},
        {1, 1, BLACK, KEY, 0},  {1, 1, WHITE, KEY ^ (1ULL << 50), 0},
    };
    // The first case meets all the conditions; each of the others breaks one of them and must give
    // 0.
    for (const auto& c : cases) {
        gameState.learningOn = c.learningOn;
        gameState.crazyhouseMode = c.crazyhouse;
        board.sideToMove = c.side;
        board.hashKey = c.key;
        EXPECT_EQ(probeLearn(board), c.expected) << c.learningOn << c.crazyhouse << c.side;
    }
}

// Learn-file tests work in a folder of their own.
class LearnFile : public HashTables {
protected:
    void SetUp() override {
        HashTables::SetUp();
        // The process id keeps test processes that run at the same time apart. The folder is
        // removed first because an earlier process with the same id may have left one.
        folder = fs::temp_directory_path() / ("vantrel-learn-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The rights changed by a test must allow this removal.
        fs::remove_all(folder);
        HashTables::TearDown();
    }
    std::string path(const char* name) const { return (folder / name).string(); }

    // Fills both tables with values that depend on index, side and seed, so an entry in the wrong
    // place or from another fill shows. Larger sums wrap to the width of the field; the tests use
    // seed 11 for what goes into a file and 5 for what a load has to overwrite.
    static void fillTables(int seed) {
        for (std::uint32_t i = 0; i < LEARN_ENTRIES; ++i)
            for (Color c : {WHITE, BLACK}) {
                LearnEntry& e = tt.learnTables[c][i];
                e.learnValue = std::int16_t(i * 7 + c * 3 + seed - 30000);
                e.checkLow = i * 2654435761u + c + std::uint32_t(seed);
                e.checkHigh = std::uint16_t(i + 40000 * c + seed);
            }
    }
    // A copy with white's entries first and black's from index LEARN_ENTRIES on. The file has
    // another order: there the two sides alternate.
    static std::vector<LearnEntry> snapshot() {
        std::vector<LearnEntry> all;
        for (Color c : {WHITE, BLACK}) all.insert(all.end(), tt.learnTables[c], tt.learnTables[c] + LEARN_ENTRIES);
        return all;
    }
    // Compares the three fields that carry meaning and not the raw memory, so unused bytes in an
    // entry cannot make two equal tables differ.
    static bool same(const std::vector<LearnEntry>& a, const std::vector<LearnEntry>& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].learnValue != b[i].learnValue || a[i].checkLow != b[i].checkLow ||
                a[i].checkHigh != b[i].checkHigh)
                return false;
        return a.size() == b.size();
    }
    // A file that cannot be opened gives an empty string and no error, so callers compare with
    // text that is not empty.
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::string& file, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file when write returns.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path folder;
};

TEST_F(LearnFile, SavedAndLoadedBackByteForByte) {
    fillTables(11);
    const std::vector<LearnEntry> before = snapshot();
    ASSERT_EQ(saveLearnFile(path("a.bin").c_str()), 0);
    const std::string saved = contents(path("a.bin"));
    // 131072 entries for each of the two sides, 16 bytes each.
    ASSERT_EQ(saved.size(), 4194304u);
    // Index 1: white entry at byte 32, black at 48, fields little-endian, reserved bytes 0.
    const LearnEntry& white1 = tt.learnTables[WHITE][1];
    // With seed 11, white's entry 1 has the value 7 + 11 - 30000 = -29982, or 0x8AE2 as 16 bits,
    // so byte 34 must be 0xE2 and byte 35 0x8A.
    EXPECT_EQ(std::uint8_t(saved[32 + 2]), std::uint16_t(white1.learnValue) & 0xFF);
    EXPECT_EQ(std::uint8_t(saved[32 + 3]), std::uint16_t(white1.learnValue) >> 8);
    EXPECT_EQ(std::uint8_t(saved[48 + 4]), tt.learnTables[BLACK][1].checkLow & 0xFF);
    EXPECT_EQ(std::uint8_t(saved[48 + 9]), tt.learnTables[BLACK][1].checkHigh >> 8);
    EXPECT_EQ(saved.substr(32, 2), std::string(2, '\0'));
    EXPECT_EQ(saved.substr(48 + 10, 6), std::string(6, '\0'));

    // Other values go into the tables first; without them the comparison would succeed even if the
    // load did nothing.
    fillTables(5);
    ASSERT_EQ(loadLearnFile(path("a.bin").c_str()), 0);
    EXPECT_TRUE(same(snapshot(), before));
    ASSERT_EQ(saveLearnFile(path("b.bin").c_str()), 0);
    EXPECT_TRUE(contents(path("b.bin")) == saved);
    // A save writes to the name with ".tmp" added, and nothing of that name may remain once it
    // succeeds.
    EXPECT_FALSE(fs::exists(path("b.bin.tmp")));
}

TEST_F(LearnFile, AShortFileFillsTheTablesAsFarAsItGoes) {
    fillTables(11);
    ASSERT_EQ(saveLearnFile(path("full.bin").c_str()), 0);
    const std::vector<LearnEntry> fromFile = snapshot();
    // Three whole entries (white 0, black 0, white 1) and half of the fourth.
    write(path("short.bin"), contents(path("full.bin")).substr(0, 3 * 16 + 8));
    fillTables(5);
    const std::vector<LearnEntry> before = snapshot();
    ASSERT_EQ(loadLearnFile(path("short.bin").c_str()), 0);
    // Starts from the tables before the load and takes over just the three whole entries, so the
    // comparison also shows that the half entry and everything after it were left alone.
    std::vector<LearnEntry> expected = before;
    expected[0] = fromFile[0];                  // white 0
    expected[LEARN_ENTRIES] = fromFile[LEARN_ENTRIES];  // black 0
    expected[1] = fromFile[1];                  // white 1
    EXPECT_TRUE(same(snapshot(), expected));
    // What the short file held is in the table that is saved.
    ASSERT_EQ(saveLearnFile(path("short.bin").c_str()), 0);
    EXPECT_EQ(contents(path("short.bin")).substr(0, 48), contents(path("full.bin")).substr(0, 48));
}

TEST_F(LearnFile, AMissingFileIsCreatedFromTheTables) {
    fillTables(11);
    const std::vector<LearnEntry> before = snapshot();
    StdoutCapture capture;
    EXPECT_EQ(loadLearnFile(path("new.bin").c_str()), 0);
    EXPECT_EQ(capture.text(), "Created empty learn file.\n\n");
    // The new file has the full length at once, not just room for entries learned later.
    EXPECT_EQ(fs::file_size(path("new.bin")), 4194304u);
    EXPECT_TRUE(same(snapshot(), before));
}

TEST_F(LearnFile, AnEmptyFileChangesNothing) {
    fillTables(11);
    const std::vector<LearnEntry> before = snapshot();
    // Unlike a missing file, one of length 0 counts as loaded: it holds no whole entry, so no
    // entry is replaced.
    write(path("empty.bin"), "");
    EXPECT_EQ(loadLearnFile(path("empty.bin").c_str()), LEARN_LOADED);
    EXPECT_TRUE(same(snapshot(), before));
}

enum Unusable { FOLDER, PIPE, TOO_LONG, UNREADABLE };

// The name becomes part of the test's name, so it has letters only; reason is the wording expected
// in the engine's message.
struct UnusableCase {
    const char* name;
    Unusable kind;
    const char* reason;
};

const UnusableCase UNUSABLE_CASES[] = {
    {"Folder", FOLDER, "not a regular file"},
    {"Pipe", PIPE, "not a regular file"},  // must not wait for a writer either
    {"TooLong", TOO_LONG, "longer than a learn file"},
    {"Unreadable", UNREADABLE, "Permission denied"},
};

class LearnFileSetAside : public LearnFile, public ::testing::WithParamInterface<UnusableCase> {
protected:
    // Makes the thing named name; TOO_LONG and UNREADABLE hold known bytes.
    void make(const std::string& name) {
        switch (GetParam().kind) {
        case FOLDER: fs::create_directory(name); break;
        case PIPE: ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); break;
        // One entry more than a full learn file, the smallest excess that is a whole number of
        // entries.
        case TOO_LONG: write(name, std::string(4194304 + 16, '\x33')); break;
        case UNREADABLE:
            write(name, std::string(64, '\x55'));
            chmod(name.c_str(), 0);
            break;
        }
    }
    // Root reads anything: the unreadable case runs as another user.
    static void asVisitor() {
        // Giving up root cannot be undone, so this may be called only in the child process of an
        // exit test. Exit code 3 says that the change of user failed.
        if (GetParam().kind == UNREADABLE && geteuid() == 0 && setuid(65534) != 0) std::exit(3);
    }
};

// The engine did not write such a file, or cannot tell: it keeps it whole
// under another name before anything is saved in its place, and says so.
TEST_P(LearnFileSetAside, IsKeptUnderAnotherNameAndNeverWrittenOver) {
    const UnusableCase& c = GetParam();
    // Moving a file takes write permission on its folder, not on the file, so the visitor must be
    // allowed to change the folder.
    if (c.kind == UNREADABLE) fs::permissions(folder, fs::perms::all);
    fillTables(11);
    const std::vector<LearnEntry> before = snapshot();
    const std::string name = path("vt.bin");
    make(name);
    // With ".bad" taken, the next name to try is ".bad2", which is the one the message must give.
    make(name + ".bad");  // an earlier one stays too
    // The exit code tells which step failed: 1 for the result, message or tables, 2 for the save,
    // 3 for the change of user, 4 if the file can still be read. The child ends through std::exit
    // without TearDown, so the folder is still there for the checks below.
    EXPECT_EXIT(
        {
            asVisitor();
            if (c.kind == UNREADABLE && access(name.c_str(), R_OK) == 0) std::exit(4);
            StdoutCapture capture;
            const int loaded = loadLearnFile(name.c_str());
            const std::string text = capture.text();
            const std::string expected = "Error (learn file " + name + " unusable: " + c.reason + "): kept as " +
                                         name + ".bad2, learning starts afresh\n";
            if (loaded != LEARN_SET_ASIDE || text != expected || !same(snapshot(), before)) std::exit(1);
            std::exit(saveLearnFile(name.c_str()) == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "Could not read the learn file");
    // Both the earlier file and the one just set aside must still be what make created, in kind
    // and, where they hold bytes, in content.
    for (const std::string& kept : {name + ".bad", name + ".bad2"}) {
        switch (c.kind) {
        case FOLDER: EXPECT_TRUE(fs::is_directory(kept)); break;
        case PIPE: EXPECT_TRUE(fs::is_fifo(kept)); break;
        case TOO_LONG: EXPECT_EQ(contents(kept), std::string(4194304 + 16, '\x33')); break;
        case UNREADABLE: EXPECT_EQ(contents(kept), std::string(64, '\x55')); break;
        }
    }
    EXPECT_EQ(fs::file_size(name), 4194304u);  // the new table, saved where the file stood
}

INSTANTIATE_TEST_SUITE_P(Kinds, LearnFileSetAside, ::testing::ValuesIn(UNUSABLE_CASES),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A file that cannot even be moved (its folder is not the engine's to
// change) stays where it is, and learning stays off so that no save replaces it.
TEST_F(LearnFile, AFileThatCannotBeMovedAsideTurnsLearningOff) {
    const std::string name = path("vt.bin");
    write(name, std::string(64, '\x55'));
    chmod(name.c_str(), 0);
    // The folder can be listed and entered by others but changed only by its owner, so user 65534
    // finds the file and can neither read nor rename it.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // Only the start of the output is compared, so more text may follow the message. Exit code 1
    // means a wrong result or message; 3 and 4 are as in the test above.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::exit(3);
            if (access(name.c_str(), R_OK) == 0) std::exit(4);
            StdoutCapture capture;
            const int loaded = loadLearnFile(name.c_str());
            const std::string text = capture.text();
            const bool said = text.rfind("Error (learn file " + name + " unusable: Permission denied; cannot move it "
                                         "aside: Permission denied): learning is off\n", 0) == 0;
            std::exit(loaded == LEARN_UNUSABLE && said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Could not read the learn file");
    // The child changed nothing in the parent's rights, but the folder and file modes are on disk
    // and have to be reset before the file is read and removed.
    fs::permissions(folder, fs::perms::owner_all);
    chmod(name.c_str(), 0600);
    EXPECT_EQ(contents(name), std::string(64, '\x55'));
}

// Catches what the engine writes to standard error.
std::string stderrOf(const std::string& file, int (*action)(const char*)) {
    // Flushed before the switch so that earlier text still goes to the real standard error, and
    // again before the switch back so that the action's text ends up in the sink.
    std::fflush(stderr);
    std::FILE* sink = std::tmpfile();
    // Keeps the real standard error open under another descriptor, for without it there would be
    // no way back after dup2.
    const int saved = dup(2);
    dup2(fileno(sink), 2);
    action(file.c_str());
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // Descriptor 2 shared its file position with the sink, so the position is at the end of what
    // was written.
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) text += char(c);
    std::fclose(sink);
    return text;
}

TEST_F(LearnFile, AFailedSaveKeepsTheOldFileWhole) {
    fillTables(11);
    ASSERT_EQ(saveLearnFile(path("keep.bin").c_str()), 0);
    const std::string old = contents(path("keep.bin"));
    // New values make a difference visible: had the failed save touched the file, it would no
    // longer equal old.
    fillTables(5);
    fs::create_directory(path("keep.bin.tmp"));  // the temporary file cannot be made
    EXPECT_EQ(saveLearnFile(path("keep.bin").c_str()), -1);
    EXPECT_TRUE(contents(path("keep.bin")) == old);
    // Saves a second time, with the directory still in the way, to see that the error text names
    // the file concerned.
    EXPECT_NE(stderrOf(path("keep.bin"), saveLearnFile).find("keep.bin"), std::string::npos);
    EXPECT_EQ(saveLearnFile(path("no-such-folder/x.bin").c_str()), -1);
}

}  // namespace
}  // namespace vantrel
