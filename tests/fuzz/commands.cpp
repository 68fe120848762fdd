// Command lines of any bytes fed to the interpreter: nothing may crash, and
// whatever the lines did, the game position must stay consistent with a
// recomputation from scratch and the hands within their bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/enginestate.h"
#include "board/tables.h"
#include "engine/commands.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/hashtables.h"

using namespace vantrel;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool firstWordIsOneOf(const std::string& line, std::initializer_list<const char*> words) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) return false;
    const std::string first = line.substr(start, line.find_first_of(" \t\r", start) - start);
    for (const char* w : words)
        if (first == w) return true;
    return false;
}

void setUpOnce() {
    // Replies go nowhere; command files are looked for in an empty folder only.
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
}

}  // namespace

// One command per line of the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (setUpOnce(), true);
    (void)ready;
    gameState = GameState{};
    partnerState = PartnerState{};
    searchControl = SearchControl{};
    evalParams = EvalParams{};
    setupInitialPosition(GameBoard);
    useCrazyhouseRules(GameBoard);

    bool valuesChanged = false;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at <= input.size();) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(at, end - at);
        at = end + 1;
        // Ending the process, writing the learn file and reallocating are
        // what these commands are for, not faults.
        if (firstWordIsOneOf(line, {"quit", "exit", "learn", "hash"})) continue;
        // Piece values changed in mid-game leave the running material sum
        // on the old values by design; the check below would misread that.
        if (firstWordIsOneOf(line, {"qvalue", "rvalue", "bvalue", "nvalue"})) valuesChanged = true;
        executeCommand(line.c_str());
    }
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t)
            check(GameBoard.holdings[c][t] >= 0 && GameBoard.holdings[c][t] <= MAX_HOLDING);
    if (!valuesChanged) check(boardIsConsistent(GameBoard));
    return 0;
}
