// The transposition tables (one per side to move) and the learn tables that
// carry score corrections from game to game, with their probe, store and
// ageing rules and the learn file. The only heap storage of the engine:
// allocated at start-up and by the "hash" command, never while searching.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "board/version.h"

namespace vantrel {

inline constexpr int BOUND_EXACT = 0, BOUND_LOWER = 1, BOUND_UPPER = 2;
inline constexpr int MATE_DEPTH = 128;
inline constexpr int MATE_RANGE = 20000;  // scores of this magnitude and more are mates
inline constexpr std::uint32_t LEARN_ENTRIES = 131072;
inline constexpr std::uint64_t MIN_HASH_BYTES = 16777216;
// Slots are indexed by the low 32 bits of the key, so more entries per table could never be reached.
inline constexpr std::uint64_t MAX_HASH_ENTRIES = 1ULL << 32;
inline constexpr std::size_t LEARN_FILE_BYTES = std::size_t(LEARN_ENTRIES) * 2 * 16;
inline constexpr const char* LEARN_FILE_NAME = "vt-" VANTREL_VERSION_ID ".bin";

// The key check holds bits 16-63 of the position key; bits 0-15 are covered
// by the slot index of any table of 65536 entries or more.
constexpr std::uint32_t keyCheckLow(std::uint64_t key) { return std::uint32_t(key >> 16); }
constexpr std::uint16_t keyCheckHigh(std::uint64_t key) { return std::uint16_t(key >> 48); }

struct alignas(16) HashEntry {
    std::uint8_t boundAndAge;  // bits 0-3 bound, bits 4-7 age
    std::uint8_t depth;        // quarter plies, MATE_DEPTH for mate scores
    std::int16_t score;
    std::uint32_t checkLow;
    std::uint16_t checkHigh;
    std::uint16_t reserved;
    Move move;  // MOVE_END set when the entry has no move

    int bound() const { return boundAndAge & 0x0F; }
    int age() const { return boundAndAge >> 4; }
    void setBound(int bound) { boundAndAge = std::uint8_t((boundAndAge & 0xF0) | (bound & 0x0F)); }
    void setAge(int age) { boundAndAge = std::uint8_t((boundAndAge & 0x0F) | (age << 4)); }
    bool holds(std::uint64_t key) const { return checkLow == keyCheckLow(key) && checkHigh == keyCheckHigh(key); }
};
static_assert(sizeof(HashEntry) == 16);
static_assert(offsetof(HashEntry, depth) == 1 && offsetof(HashEntry, score) == 2);
static_assert(offsetof(HashEntry, checkLow) == 4 && offsetof(HashEntry, checkHigh) == 8);
static_assert(offsetof(HashEntry, move) == 12);

struct LearnEntry {
    std::uint16_t reserved0;
    std::int16_t learnValue;  // from the view of the side that moved into the position
    std::uint32_t checkLow;
    std::uint16_t checkHigh;
    std::uint16_t reserved1;
    std::uint32_t reserved2;

    bool holds(std::uint64_t key) const { return checkLow == keyCheckLow(key) && checkHigh == keyCheckHigh(key); }
};
static_assert(sizeof(LearnEntry) == 16);
static_assert(offsetof(LearnEntry, learnValue) == 2 && offsetof(LearnEntry, checkLow) == 4);
static_assert(offsetof(LearnEntry, checkHigh) == 8);

struct TranspositionTables {
    HashEntry* hashTables[2] = {nullptr, nullptr};    // [side to move]
    LearnEntry* learnTables[2] = {nullptr, nullptr};  // [side to move], LEARN_ENTRIES each
    std::uint32_t hashMask = 0;
    std::uint64_t hashEntries = 0;  // per table
};
extern TranspositionTables tt;

// Releases all four tables and makes them anew for a budget of bytes; 0 on
// success, -1 (and no tables at all) when the size is too small or the memory
// cannot be had. Reports the outcome through output.
int allocateHashTables(std::uint64_t bytes);

// Only the transposition tables, for a budget of bytes: their contents are
// lost, the learn tables stay as they are. 0 on success; -1 when the size is
// below the smallest table or the memory cannot be had, and then the tables
// stay as they were. Reports nothing.
int resizeHashTables(std::uint64_t bytes);

HashEntry* probeHash(const Board& b);  // nullptr when the position is not stored
// The same probe for searches that share the table with other threads: the
// entry is copied out in whole words, never read in place.
bool probeHashShared(const Board& b, HashEntry& found);
// Starts loading the slot of a position about to be reached, so that the
// probe on arrival does not wait for memory. Changes nothing.
inline void prefetchHash(Color sideToMove, std::uint64_t key) {
    if (const HashEntry* table = tt.hashTables[sideToMove]) __builtin_prefetch(&table[std::uint32_t(key) & tt.hashMask]);
}
// 1 when the slot held an entry of another age (a newly filled slot), else 0:
// each search worker counts its own fills.
int storeHash(const Board& b, int depth, Move move, int score, int alpha, int beta);
// Makes the board's own entry unfindable and replaceable, as ageing does;
// other positions' entries stay.
void forgetHash(const Board& b);
void ageHashTables();

inline LearnEntry& learnSlot(Color sideToMove, std::uint64_t key) {
    return tt.learnTables[sideToMove][std::uint32_t(key) & (LEARN_ENTRIES - 1)];
}
// The stored correction / 10, or 0 when learning is off, in bughouse, or unknown.
int probeLearn(const Board& b);

// A missing file is created from the tables; a shorter one fills them as far
// as it goes. A file that exists but cannot serve (unreadable, not a regular
// file, longer than a learn file) is never written over: it is moved aside to
// NAME.bad (NAME.bad2, ... when that is taken) and an "Error" line says so.
// A missing file that cannot be created leaves learning on, in the tables
// alone, with an "Error" line (LEARN_NOT_CREATED).
enum LearnLoad { LEARN_LOADED = 0, LEARN_SET_ASIDE = 1, LEARN_NOT_CREATED = 2, LEARN_UNUSABLE = -1 };
// LEARN_UNUSABLE: the file is still in the way (or there are no tables), so
// learning must stay off lest a save replace it.
int loadLearnFile(const char* fileName = LEARN_FILE_NAME);
// 0 on success, -1 on failure. A save never destroys the previous file: it
// writes a temporary file beside it and renames that over the old one.
int saveLearnFile(const char* fileName = LEARN_FILE_NAME);

}  // namespace vantrel
