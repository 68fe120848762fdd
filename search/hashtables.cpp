#include "search/hashtables.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "search/enginecalls.h"
#include "search/gamestate.h"

namespace vantrel {

TranspositionTables tt;

namespace {

// A probe lands anywhere in a table of megabytes; on small pages it would
// miss the address cache as well as the data cache, so the tables start on a
// large-page boundary and ask the system for large pages.
constexpr std::size_t LARGE_PAGE_BYTES = std::size_t(2) << 20;

HashEntry* allocateEntries(std::uint64_t entries) {
    const std::uint64_t bytes = entries * sizeof(HashEntry);
    if (bytes > SIZE_MAX - LARGE_PAGE_BYTES) return nullptr;
    // aligned_alloc wants a size that the alignment divides.
    const std::size_t rounded = (std::size_t(bytes) + LARGE_PAGE_BYTES - 1) / LARGE_PAGE_BYTES * LARGE_PAGE_BYTES;
    void* memory = std::aligned_alloc(LARGE_PAGE_BYTES, rounded);
#ifdef MADV_HUGEPAGE
    // Only a hint: without large pages the table works as well, if slower.
    if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return static_cast<HashEntry*>(memory);
}

void releaseTables() {
    for (Color c : {WHITE, BLACK}) {
        std::free(tt.hashTables[c]);
        delete[] tt.learnTables[c];
        tt.hashTables[c] = nullptr;
        tt.learnTables[c] = nullptr;
    }
    tt.hashMask = 0;
    tt.hashEntries = 0;
}

int previousAge() { return (searchTotals.hashAge + 7) % 8; }

// Memory the machine has at all; a table beyond it would be committed page by
// page while it is cleared and end the process there instead of failing here.
std::uint64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

// An entry that no probe finds (save a key whose bits 16-63 are all zero) and
// that every store replaces and counts as filled, as after ageing.
void clearHashEntry(HashEntry& e, int age) {
    e = HashEntry{};
    e.setAge(age);
    e.move = MOVE_END;
}

int notEnoughMemory() {
    output("Not enough memory to make the transposition tables\n");
    releaseTables();
    return -1;
}

// The learn file stores each entry little-endian whatever the host's order.
constexpr std::size_t ENTRY_BYTES = 16;
constexpr std::size_t CHUNK_INDICES = 2048;  // white and black entry per index
unsigned char fileBuffer[CHUNK_INDICES * 2 * ENTRY_BYTES];

void encodeLearnEntry(const LearnEntry& e, unsigned char* p) {
    std::memset(p, 0, ENTRY_BYTES);
    const auto value = std::uint16_t(e.learnValue);
    p[2] = std::uint8_t(value);
    p[3] = std::uint8_t(value >> 8);
    for (int i = 0; i < 4; ++i) p[4 + i] = std::uint8_t(e.checkLow >> (8 * i));
    p[8] = std::uint8_t(e.checkHigh);
    p[9] = std::uint8_t(e.checkHigh >> 8);
}

void decodeLearnEntry(const unsigned char* p, LearnEntry& e) {
    e = LearnEntry{};
    e.learnValue = std::int16_t(std::uint16_t(p[2] | p[3] << 8));
    for (int i = 0; i < 4; ++i) e.checkLow |= std::uint32_t(p[4 + i]) << (8 * i);
    e.checkHigh = std::uint16_t(p[8] | p[9] << 8);
}

LearnEntry& learnEntryInFileOrder(std::size_t n) { return tt.learnTables[n % 2][n / 2]; }

bool writeLearnEntries(std::FILE* f) {
    for (std::size_t first = 0; first < LEARN_ENTRIES; first += CHUNK_INDICES) {
        for (std::size_t n = 0; n < 2 * CHUNK_INDICES; ++n)
            encodeLearnEntry(learnEntryInFileOrder(2 * first + n), fileBuffer + n * ENTRY_BYTES);
        if (std::fwrite(fileBuffer, 1, sizeof fileBuffer, f) != sizeof fileBuffer) return false;
    }
    return true;
}

// Whole entries only: a file cut short fills the tables as far as it goes.
bool readLearnEntries(std::FILE* f) {
    const std::size_t total = 2 * std::size_t(LEARN_ENTRIES);
    std::size_t next = 0;
    while (next < total) {
        const std::size_t got = std::fread(fileBuffer, 1, sizeof fileBuffer, f);
        for (std::size_t n = 0; n < got / ENTRY_BYTES; ++n)
            decodeLearnEntry(fileBuffer + n * ENTRY_BYTES, learnEntryInFileOrder(next + n));
        next += got / ENTRY_BYTES;
        if (got < sizeof fileBuffer) return !std::ferror(f);
    }
    return true;
}

int learnFileFailed(const char* what, const char* fileName, const char* reason) {
    std::fprintf(stderr, "Could not %s the learn file %s: %s\n", what, fileName, reason);
    return -1;
}

// The first of NAME.bad, NAME.bad2, ... that names nothing yet.
std::string setAsideName(const char* fileName) {
    const std::string base = std::string(fileName) + ".bad";
    std::string name = base;
    struct stat info;
    for (int n = 2; lstat(name.c_str(), &info) == 0; ++n) name = base + std::to_string(n);
    return name;
}

// The engine did not write what stands under fileName, or cannot tell: it is
// kept whole under another name, and the interface hears why.
int setAsideLearnFile(const char* fileName, const char* reason) {
    learnFileFailed("read", fileName, reason);
    const std::string aside = setAsideName(fileName);
    char text[1200];
    if (std::rename(fileName, aside.c_str()) != 0) {
        std::snprintf(text, sizeof text,
                      "Error (learn file %s unusable: %s; cannot move it aside: %s): learning is off\n", fileName,
                      reason, std::strerror(errno));
        output(text);
        return LEARN_UNUSABLE;
    }
    std::snprintf(text, sizeof text, "Error (learn file %s unusable: %s): kept as %s, learning starts afresh\n",
                  fileName, reason, aside.c_str());
    output(text);
    return LEARN_SET_ASIDE;
}

}  // namespace

int allocateHashTables(std::uint64_t bytes) {
    releaseTables();
    if (bytes < MIN_HASH_BYTES) {
        char text[80];
        std::snprintf(text, sizeof text, "The transposition table size must be > %llu bytes\n",
                      static_cast<unsigned long long>(MIN_HASH_BYTES));
        output(text);
        return -1;
    }
    // Two tables of 16-byte entries share the budget.
    const std::uint64_t entries = std::min(std::bit_floor(bytes / 32), MAX_HASH_ENTRIES);
    const std::uint64_t totalBytes = (2 * entries + 2 * std::uint64_t(LEARN_ENTRIES)) * sizeof(HashEntry);
    if (totalBytes > physicalMemory()) return notEnoughMemory();
    for (Color c : {WHITE, BLACK})
        if (!(tt.learnTables[c] = new (std::nothrow) LearnEntry[LEARN_ENTRIES])) return notEnoughMemory();
    for (Color c : {WHITE, BLACK})
        if (!(tt.hashTables[c] = allocateEntries(entries))) return notEnoughMemory();

    const int age = previousAge();
    for (Color c : {WHITE, BLACK}) {
        for (std::uint64_t i = 0; i < entries; ++i) clearHashEntry(tt.hashTables[c][i], age);
        std::fill_n(tt.learnTables[c], LEARN_ENTRIES, LearnEntry{});
    }
    tt.hashMask = std::uint32_t(entries - 1);
    tt.hashEntries = entries;

    char text[120];
    std::snprintf(text, sizeof text, "Created %llu byte transposition table and %llu byte learn table.\n\n",
                  static_cast<unsigned long long>(entries * 32),
                  static_cast<unsigned long long>(LEARN_FILE_BYTES));
    output(text);
    return 0;
}

namespace {

// Searches on several threads share the table, so a slot is read and written
// as its two 8-byte words, each whole. A reader may still see the halves of
// two different stores: the key check spans both words, so halves of two
// positions do not pass it, and halves of two stores of one position are a
// result for that position all the same (its move is checked before it is
// played, as every table move is).
using EntryWord = std::uint64_t __attribute__((__may_alias__));
static_assert(sizeof(HashEntry) == 2 * sizeof(EntryWord) && alignof(HashEntry) >= alignof(EntryWord));

HashEntry loadEntry(const HashEntry& slot) {
    const EntryWord* words = reinterpret_cast<const EntryWord*>(&slot);
    const EntryWord w[2] = {__atomic_load_n(&words[0], __ATOMIC_RELAXED), __atomic_load_n(&words[1], __ATOMIC_RELAXED)};
    HashEntry e;
    std::memcpy(&e, w, sizeof e);
    return e;
}

void writeEntry(HashEntry& slot, const HashEntry& e) {
    EntryWord w[2];
    std::memcpy(w, &e, sizeof w);
    EntryWord* words = reinterpret_cast<EntryWord*>(&slot);
    __atomic_store_n(&words[0], w[0], __ATOMIC_RELAXED);
    __atomic_store_n(&words[1], w[1], __ATOMIC_RELAXED);
}

// The first word holds the age; it is renewed only if no store came between.
void renewAge(HashEntry& slot, const HashEntry& seen, int age) {
    HashEntry renewed = seen;
    renewed.setAge(age);
    EntryWord before, after;
    std::memcpy(&before, &seen, sizeof before);
    std::memcpy(&after, &renewed, sizeof after);
    __atomic_compare_exchange_n(reinterpret_cast<EntryWord*>(&slot), &before, after, false, __ATOMIC_RELAXED,
                                __ATOMIC_RELAXED);
}

}  // namespace

bool probeHashShared(const Board& b, HashEntry& found) {
    HashEntry* table = tt.hashTables[b.sideToMove];
    if (!table) return false;
    HashEntry& slot = table[std::uint32_t(b.hashKey) & tt.hashMask];
    found = loadEntry(slot);
    if (!found.holds(b.hashKey)) return false;
    if (found.age() != searchTotals.hashAge) {
        renewAge(slot, found, searchTotals.hashAge);
        found.setAge(searchTotals.hashAge);
    }
    return true;
}

int resizeHashTables(std::uint64_t bytes) {
    if (bytes < MIN_HASH_BYTES) return -1;
    const std::uint64_t entries = std::min(std::bit_floor(bytes / 32), MAX_HASH_ENTRIES);
    if (entries == tt.hashEntries) return 0;
    // The old tables are released only once the new ones exist, so that a
    // refusal leaves the engine with what it had.
    if (2 * entries * sizeof(HashEntry) + 2 * std::uint64_t(LEARN_ENTRIES) * sizeof(LearnEntry) > physicalMemory())
        return -1;
    HashEntry* made[2] = {allocateEntries(entries), allocateEntries(entries)};
    if (!made[0] || !made[1]) {
        std::free(made[0]);
        std::free(made[1]);
        return -1;
    }
    const int age = previousAge();
    for (Color c : {WHITE, BLACK}) {
        for (std::uint64_t i = 0; i < entries; ++i) clearHashEntry(made[c][i], age);
        std::free(tt.hashTables[c]);
        tt.hashTables[c] = made[c];
    }
    tt.hashMask = std::uint32_t(entries - 1);
    tt.hashEntries = entries;
    return 0;
}

HashEntry* probeHash(const Board& b) {
    HashEntry* table = tt.hashTables[b.sideToMove];
    if (!table) return nullptr;
    HashEntry& e = table[std::uint32_t(b.hashKey) & tt.hashMask];
    if (!e.holds(b.hashKey)) return nullptr;
    if (e.age() != searchTotals.hashAge) e.setAge(searchTotals.hashAge);
    return &e;
}

int storeHash(const Board& b, int depth, Move move, int score, int alpha, int beta) {
    HashEntry* table = tt.hashTables[b.sideToMove];
    if (!table) return 0;
    HashEntry& slot = table[std::uint32_t(b.hashKey) & tt.hashMask];
    HashEntry e = loadEntry(slot);
    const int age = searchTotals.hashAge;
    depth = std::clamp(depth, 0, 255);
    const int filled = e.age() != age ? 1 : 0;

    // A same-age result searched at least as deep survives, unless it is only
    // a bound and the new result is exact or a mate.
    const bool newIsBound = score >= beta || score <= alpha;
    const bool newIsMate = score >= MATE_RANGE || score <= -MATE_RANGE;
    if (e.age() == age && depth <= e.depth && (e.bound() == BOUND_EXACT || (newIsBound && !newIsMate))) return filled;

    e.checkLow = keyCheckLow(b.hashKey);
    e.checkHigh = keyCheckHigh(b.hashKey);
    // Mate scores are relative to the node that returns them, so they hold at any depth.
    int bound = BOUND_EXACT, written = depth;
    if (score >= beta) {
        if (score >= MATE_RANGE) written = MATE_DEPTH;
        else bound = BOUND_LOWER;
    } else if (score <= alpha) {
        if (score <= -MATE_RANGE) written = MATE_DEPTH;
        else bound = BOUND_UPPER;
    }
    e.setBound(bound);
    e.depth = std::uint8_t(written);
    e.score = std::int16_t(score);
    e.setAge(age);
    if (isMove(move)) e.move = move;
    else e.move |= MOVE_END;
    writeEntry(slot, e);
    return filled;
}

void forgetHash(const Board& b) {
    HashEntry* table = tt.hashTables[b.sideToMove];
    if (!table) return;
    HashEntry& e = table[std::uint32_t(b.hashKey) & tt.hashMask];
    if (e.holds(b.hashKey)) clearHashEntry(e, previousAge());
}

void ageHashTables() {
    const int age = previousAge();
    for (HashEntry* table : tt.hashTables) {
        if (!table) continue;
        for (std::uint64_t i = 0; i < tt.hashEntries; ++i) {
            table[i].checkLow = 0;
            table[i].checkHigh = 0;
            table[i].setAge(age);
        }
    }
}

int probeLearn(const Board& b) {
    if (!gameState.learningOn || !gameState.crazyhouseMode || !tt.learnTables[b.sideToMove]) return 0;
    const LearnEntry& e = learnSlot(b.sideToMove, b.hashKey);
    return e.holds(b.hashKey) ? e.learnValue / 10 : 0;
}

int saveLearnFile(const char* fileName) {
    if (!tt.learnTables[WHITE] || !tt.learnTables[BLACK])
        return learnFileFailed("save", fileName, "there are no learn tables");
    // The old file stays whole until the new one is complete on disk.
    const std::string temporary = std::string(fileName) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return learnFileFailed("save", fileName, std::strerror(errno));
    bool saved = writeLearnEntries(f) && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    int error = errno;
    if (std::fclose(f) != 0 && saved) saved = false, error = errno;
    if (saved && std::rename(temporary.c_str(), fileName) != 0) saved = false, error = errno;
    if (saved) return 0;
    std::remove(temporary.c_str());
    return learnFileFailed("save", fileName, std::strerror(error));
}

int loadLearnFile(const char* fileName) {
    if (!tt.learnTables[WHITE] || !tt.learnTables[BLACK]) {
        learnFileFailed("read", fileName, "there are no learn tables");
        return LEARN_UNUSABLE;
    }
    // Non-blocking, so that a pipe of that name cannot hang the engine before
    // the check below refuses it.
    int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Nothing stands there that a later save could destroy.
        if (saveLearnFile(fileName) != 0) {
            char text[700];
            std::snprintf(text, sizeof text, "Error (cannot create learn file %s): learning goes on, saved at quit if it can be\n",
                          fileName);
            output(text);
            return LEARN_NOT_CREATED;
        }
        output("Created empty learn file.\n\n");
        fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) return setAsideLearnFile(fileName, std::strerror(errno));
    struct stat info;
    const char* refusal = fstat(fd, &info) != 0                           ? std::strerror(errno)
                          : !S_ISREG(info.st_mode)                        ? "not a regular file"
                          : std::uint64_t(info.st_size) > LEARN_FILE_BYTES ? "longer than a learn file"
                                                                          : nullptr;
    if (refusal) {
        close(fd);
        return setAsideLearnFile(fileName, refusal);
    }
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int error = errno;
        close(fd);
        return setAsideLearnFile(fileName, std::strerror(error));
    }
    const bool complete = readLearnEntries(f);
    const int error = errno;
    std::fclose(f);
    return complete ? LEARN_LOADED : setAsideLearnFile(fileName, std::strerror(error));
}

}  // namespace vantrel
