// Command lines of any bytes fed to the interpreter in a game set up by the
// first byte: either variant, with or without a game in progress, in force,
// play or analysis mode, after an opening of a few moves. Nothing may crash,
// and after every line the game position must be consistent with a
// recomputation from scratch and the hands within their bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/enginestate.h"
#include "board/random.h"
#include "board/tables.h"
#include "engine/commands.h"
#include "engine/parameters.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/hashtables.h"

using namespace vantrel;

namespace {

// Ends with a double push, so an en-passant square is set.
constexpr const char* OPENING[] = {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "c7c6", "g1f3", "b7b5"};
constexpr int OPENING_PLIES[4] = {0, 2, 5, 10};

// Only the first entries of the tables are used: ageing all of 16 MB at
// every new game and every "go" or "force" would make each run slow.
constexpr std::uint32_t USED_ENTRIES = 1024;

void check(bool ok) {
    if (!ok) std::abort();
}

std::string firstWord(const std::string& line) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    return line.substr(start, line.find_first_of(" \t\r", start) - start);
}

std::string secondWord(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t gap = line.find_first_of(" \t\r", first);
    if (gap == std::string::npos) return "";
    const std::size_t start = line.find_first_not_of(" \t\r", gap);
    if (start == std::string::npos) return "";
    return line.substr(start, line.find_first_of(" \t\r", start) - start);
}

void useFewEntries() {
    if (tt.hashEntries > USED_ENTRIES) {
        tt.hashEntries = USED_ENTRIES;
        tt.hashMask = USED_ENTRIES - 1;
    }
}

void setUpOnce() {
    // Replies go nowhere; command and learn files live in an empty folder.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    char folder[] = "/tmp/vantrel-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
    unsetenv("HOME");
    unsetenv("DB_DIRECTORY");
    buildTables();
    buildPlacementTables();
    check(allocateHashTables(16777216) == 0);
    useFewEntries();
}

// Lines that would end the process, or change what every later run starts
// from, or ask for more memory than the fuzzer allows, are left out; they
// are tested through the engine process instead.
bool skipped(const std::string& line) {
    const std::string w = firstWord(line);
    if (w == "quit" || w == "exit" || w == "personality") return true;
    return w == "hash" && (readNumber(secondWord(line).c_str()) > 64);
}

void run(const std::string& line) { executeCommand(line.c_str()); }

// Byte 0: bit 0 bughouse, bit 1 a game in progress, bit 2 force mode, bit 3
// xboard mode, bits 4-5 opening length, bit 6 analysis, bit 7 the engine
// plays white.
void setUpGame(std::uint8_t how) {
    gameState = GameState{};
    partnerState = PartnerState{};
    searchControl = SearchControl{};
    evalParams = EvalParams{};
    seedRandom(1);  // the same draws in every run
    resetParameters();
    setupInitialPosition(GameBoard);
    useCrazyhouseRules(GameBoard);
    if (how & 8) run("xboard");
    run(how & 1 ? "variant bughouse" : "variant crazyhouse");
    run("force");
    for (int i = 0; i < OPENING_PLIES[(how >> 4) & 3]; ++i) run(OPENING[i]);
    if (how & 0x80) setEngineColor(GameBoard, WHITE);
    if (!(how & 4)) gameState.forceMode = 0;
    if (how & 0x40) run("analyze");
    if (!(how & 2)) run("result *");
}

}  // namespace

// Byte 0 sets up the game; then one command per line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (setUpOnce(), true);
    (void)ready;
    if (size == 0) return 0;
    setUpGame(data[0]);

    bool valuesChanged = false;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t at = 0; at <= input.size();) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(at, end - at);
        at = end + 1;
        if (skipped(line)) continue;
        // Piece values changed in mid-game leave the running material sum
        // on the old values by design; the check below would misread that.
        const std::string w = firstWord(line);
        if (w == "qvalue" || w == "rvalue" || w == "bvalue" || w == "nvalue") valuesChanged = true;
        run(line);
        useFewEntries();
        for (Color c : {WHITE, BLACK})
            for (PieceType t = PAWN; t <= QUEEN; ++t)
                check(GameBoard.holdings[c][t] >= 0 && GameBoard.holdings[c][t] <= MAX_HOLDING);
        check(GameBoard.ply >= 1 && GameBoard.ply <= MAX_GAME_PLY);
        if (!valuesChanged) check(boardIsConsistent(GameBoard));
    }
    return 0;
}
