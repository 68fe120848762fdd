// Command lines of any bytes fed to the interpreter in a game set up by the
// first byte: either variant, with or without a game in progress, in force,
// play or analysis mode, after an opening of a few moves. After every line
// the main loop takes its step as the engine would, so on the engine's turn
// it searches (to depth 2 or 3) whatever position the lines made and plays
// its move. Nothing may crash, and after every line the game position must be
// consistent with a recomputation from scratch and the hands within their bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "board/random.h"
#include "board/tables.h"
#include "engine/commands.h"
#include "engine/console.h"
#include "engine/parameters.h"
#include "engine/protocol2.h"
#include "engine/startup.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/searchcontrol.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace vantrel;

namespace {

// Ends with a double push, so an en-passant square is set.
constexpr const char* OPENING[] = {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "c7c6", "g1f3", "b7b5"};
constexpr int OPENING_PLIES[4] = {0, 2, 5, 10};

// Only the first entries of the tables are used: ageing all of 16 MB at
// every new game and every "go" or "force" would make each run slow.
constexpr std::uint32_t USED_ENTRIES = 1024;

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

// A search waits for input where a real engine would (no legal move, a
// bughouse engine sitting mated): standard input is a pipe of this target's,
// and a watchdog sends the interface's move-now when a step takes long.
constexpr int NUDGE_AFTER_MS = 100;
int nudgePipe = -1;
std::atomic<bool> stepping{false};
std::atomic<long long> stepStart{0};
std::atomic<int> nudges{0};

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void watchSteps() {
    long long lastNudge = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const long long now = nowMs();
        if (!stepping.load() || now - stepStart.load() < NUDGE_AFTER_MS || now - lastNudge < NUDGE_AFTER_MS)
            continue;
        if (write(nudgePipe, "?\n", 2) == 2) ++nudges, lastNudge = now;
    }
}

void mainLoopStep() {
    // Deep enough to run every part of the search, shallow enough to be quick.
    if (searchParams.sd < 2 || searchParams.sd > 3) searchParams.sd = 2;
    // Pondering would search until the opponent moves, which never happens here.
    if (GameBoard.sideToMove != GameBoard.engineColor && gameState.crazyhouseMode) return;
    const int before = nudges.load();
    stepStart = nowMs();
    stepping = true;
    runMainLoopStep();
    stepping = false;
    // A move-now still on its way would act in a later run.
    if (nudges.load() != before) {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        pollInput();
    }
}

void setUpOnce() {
    // Replies go nowhere (unless asked for, to look at a run); command and
    // learn files live in an empty folder.
    if (!getenv("VANTREL_FUZZ_SHOW_OUTPUT")) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    int input[2];
    if (pipe(input) != 0) std::abort();
    dup2(input[0], 0);
    close(input[0]);
    nudgePipe = input[1];
    std::thread(watchSteps).detach();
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
    protocolState = ProtocolState{};
    interfaceOptions = InterfaceOptions{};
    clockState.fixedMoveMs = 0;
    partnerState = PartnerState{};
    searchControl = SearchControl{};
    evalParams = EvalParams{};
    seedRandom(1);  // the same draws in every run
    resetParameters();
    setupNewGame();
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
        std::string line = input.substr(at, end - at);
        at = end + 1;
        // As the input reader does: a NUL byte is no text.
        std::erase(line, '\0');
        if (skipped(line)) continue;
        // Piece values changed in mid-game leave the running material sum
        // on the old values by design; the check below would misread that.
        const std::string w = firstWord(line);
        if (w == "qvalue" || w == "rvalue" || w == "bvalue" || w == "nvalue") valuesChanged = true;
        run(line);
        useFewEntries();
        mainLoopStep();
        for (Color c : {WHITE, BLACK})
            for (PieceType t = PAWN; t <= QUEEN; ++t)
                check(GameBoard.holdings[c][t] >= 0 && GameBoard.holdings[c][t] <= MAX_HOLDING);
        check(GameBoard.ply >= 1 && GameBoard.ply <= MAX_GAME_PLY);
        if (!valuesChanged) check(boardIsConsistent(GameBoard));
    }
    return 0;
}
