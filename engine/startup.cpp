#include "engine/startup.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "board/enginestate.h"
#include "board/random.h"
#include "board/tables.h"
#include "board/types.h"
#include "engine/commands.h"
#include "engine/console.h"
#include "engine/parameters.h"
#include "engine/version.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"

namespace vantrel {

namespace {

constexpr int IDLE_SLEEP_MS = 10;
// A command-line group becomes one input line, so it has the same bound.
constexpr std::size_t MAX_GROUP_LENGTH = 511;

constexpr const char* BANNER_PICTURE[8] = {
    "        _   _   _\n",
    "       | |_| |_| |\n",
    "        \\       /\n",
    "         |  V  |\n",
    "         |     |\n",
    "        /       \\\n",
    "       |_________|\n",
    "      (___________)\n",
};

void sendBanner() {
    output("\n");
    output("\n");
    for (const char* line : BANNER_PICTURE) output(line);
    output("\n");
    output("Vantrel ");
    output(VERSION_ID);
    output("\n");
    output("by the Vantrel developers\n");
    output("https://vantrel.example.org\n");
    output("\n");
}

void sendGameEndNotice() {
    if (!gameState.xboardMode || gameState.gameInProgress || partnerState.hasPartner ||
        gameState.analyzeMode || gameState.gameEndSent)
        return;
    gameState.gameEndSent = 1;
    output("tellics gameend1\n");
    output("tellics gameend2\n");
    output("tellics gameend3\n");
    output("tellics gameend4\n");
}

bool opensGroup(const char* arg) { return arg[0] == '-'; }

}  // namespace

void initialize() {
    // Before the first write: a vanished reader must turn into a failed write
    // that output reports, not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    openLog();
    sendBanner();
    std::signal(SIGINT, SIG_IGN);
    seedRandom(std::uint32_t(std::time(nullptr) + 2));
    resetParameters();
    buildTables();
    buildPlacementTables();
    gameState.forceMode = 1;
    gameState.gameInProgress = 0;
    partnerState.hasPartner = 0;
    gameState.ponderEnabled = 1;
    setupInitialPosition(GameBoard);
    useCrazyhouseRules(GameBoard);
    gameState.crazyhouseMode = 1;
    // The transposition tables (16 MB, "Not enough memory!" and exit code 1
    // on failure) and then the configuration file join here.
}

void runCommandLineGroups(int argc, char** argv) {
    int i = 1;
    while (i < argc && !opensGroup(argv[i])) ++i;  // words before the first group mean nothing
    while (i < argc) {
        std::string group = argv[i] + 1;
        for (++i; i < argc && !opensGroup(argv[i]); ++i) (group += ' ') += argv[i];
        if (group.size() > MAX_GROUP_LENGTH)
            output("Error (command-line group too long): ignored\n");
        else
            executeCommand(group.c_str());
    }
}

void runMainLoop() {
    for (;;) {
        sendGameEndNotice();
        if (gameState.gameInProgress && !gameState.forceMode) {
            // Thinking on the engine's turn, the bughouse request to sit while
            // the opponent thinks long, and pondering join here with the search.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_SLEEP_MS));
        pollInput();
    }
}

}  // namespace vantrel
