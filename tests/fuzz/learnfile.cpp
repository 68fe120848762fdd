// Learn files of any bytes and length: the loader must take exactly the whole
// entries the file holds, in file order, and leave every other entry as it
// was; a save of what was loaded must give back the same fields. Then a game
// walked from the input is learned on top, which must take it back whole.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/tables.h"
#include "engine/learning.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace vantrel;

namespace {

// Entries in file order that any input can reach (max_len 4096 is 256 of them).
constexpr std::size_t WATCHED = 1024;
Move walkList[MOVE_LIST_CAPACITY];

void setUpOnce() {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    // Saves sync the file; on a memory file system that costs nothing.
    char memoryFolder[] = "/dev/shm/vantrel-fuzz-XXXXXX";
    char diskFolder[] = "/tmp/vantrel-fuzz-XXXXXX";
    const char* folder = mkdtemp(memoryFolder);
    if (!folder) folder = mkdtemp(diskFolder);
    if (!folder || chdir(folder) != 0) std::abort();
    buildTables();
    buildPlacementTables();
    check(allocateHashTables(MIN_HASH_BYTES) == 0);
}

LearnEntry& inFileOrder(std::size_t n) { return tt.learnTables[n % 2][n / 2]; }

bool sameFields(const LearnEntry& a, const LearnEntry& b) {
    return a.learnValue == b.learnValue && a.checkLow == b.checkLow && a.checkHigh == b.checkHigh;
}

std::uint32_t littleEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

std::string readWhole(const char* name) {
    std::string bytes;
    const int fd = open(name, O_RDONLY);
    check(fd >= 0);
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, std::size_t(n));
    close(fd);
    return bytes;
}

void writeWhole(const char* name, const std::uint8_t* data, std::size_t size) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0);
    check(write(fd, data, size) == ssize_t(size));
    close(fd);
}

// A game of up to 64 plies chosen by the bytes, learned with a horizon and a
// result value the interpreter could have computed.
void learnAGame(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    setupNewGame();
    useCrazyhouseRules(GameBoard);
    gameState.crazyhouseMode = 1;
    const std::uint64_t startKey = GameBoard.hashKey;
    setEngineColor(GameBoard, data[0] & 1);
    const int plies = data[1] % 64;
    for (int k = 0; k < plies && std::size_t(k) + 4 < size; ++k) {
        const int n = legalMoves(GameBoard, walkList);
        if (n == 0) break;
        make(GameBoard, walkList[data[4 + k] % n]);
    }
    // The horizon is a game ply with a sign, the value at most 120 + 500 / 5.
    const int horizon = data[2] % (GameBoard.ply + 1);
    searchTotals.learnHorizon = data[0] & 2 ? -horizon : horizon;
    const int value = int(data[3]) % 221 * (data[0] & 4 ? -1 : 1);
    learnFromResult(GameBoard, value);
    check(GameBoard.ply == 1 && GameBoard.hashKey == startKey);
    check(boardIsConsistent(GameBoard));
}

}  // namespace

// Byte 0: bits 0 and 7 together save what was loaded (a full 4 MB write, so
// kept rare), bit 1 learns a game afterwards from the same bytes; the rest is
// the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (setUpOnce(), true);
    (void)ready;
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;

    static std::vector<LearnEntry> before(WATCHED);
    for (std::size_t n = 0; n < WATCHED; ++n) before[n] = inFileOrder(n);
    writeWhole("in.bin", file, fileSize);
    check(loadLearnFile("in.bin") == 0);

    const std::size_t whole = fileSize / 16;
    for (std::size_t n = 0; n < WATCHED; ++n) {
        const LearnEntry& e = inFileOrder(n);
        if (n >= whole) {
            check(sameFields(e, before[n]));
            continue;
        }
        const std::uint8_t* p = file + 16 * n;
        check(e.learnValue == std::int16_t(littleEndian(p + 2, 2)));
        check(e.checkLow == littleEndian(p + 4, 4));
        check(e.checkHigh == littleEndian(p + 8, 2));
    }

    if ((flags & 0x81) == 0x81) {
        check(saveLearnFile("out.bin") == 0);
        const std::string saved = readWhole("out.bin");
        check(saved.size() == LEARN_FILE_BYTES);
        for (std::size_t n = 0; n < whole; ++n) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(saved.data()) + 16 * n;
            check(std::memcmp(p + 2, file + 16 * n + 2, 8) == 0);  // value and key check
            static const std::uint8_t zeros[6] = {};
            check(std::memcmp(p, zeros, 2) == 0 && std::memcmp(p + 10, zeros, 6) == 0);
        }
    }
    if (flags & 2) learnAGame(file, fileSize);
    return 0;
}
