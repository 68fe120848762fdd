#include "engine/startup.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "board/random.h"
#include "board/tables.h"
#include "board/types.h"
#include "board/version.h"
#include "engine/commandfiles.h"
#include "engine/commands.h"
#include "engine/console.h"
#include "engine/gamerecord.h"
#include "engine/parameters.h"
#include "engine/partner.h"
#include "engine/partnerpieces.h"
#include "engine/protocol2.h"
#include "engine/searchsettings.h"
#include "engine/uci.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/searchcontrol.h"
#include "search/strong/strongnet.h"
#include "search/think.h"

namespace vantrel {

namespace {

constexpr int IDLE_SLEEP_MS = 10;
constexpr std::uint64_t START_HASH_BYTES = 16777216;
constexpr const char* CONFIG_FILE_NAME = "vt-" VANTREL_VERSION_ID ".ini";
constexpr double OPPONENT_WAIT_MS = 10000.0;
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
    // Someone who started the engine by hand sees it wait in silence otherwise.
    output("An interface sends xboard (or uci) first; variant crazyhouse starts a game; help lists the commands.\n");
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

// An opponent who thinks long in bughouse is usually waiting for a piece
// from its partner; the engine's partner had better stop feeding it.
void askPartnerToSitWhileOpponentWaits() {
    searchControl.moveTimeBudget = OPPONENT_WAIT_MS;
    if (timeIsUp(GameBoard) && !partnerState.askedPartnerToSit && !partnerState.partnerSitting) {
        partnerState.askedPartnerToSit = 1;
        partnerTell("tellics ptell sit (my opponent is waiting for something)\n");
    }
    // While the engine waits, the polls' time check must not fire.
    searchControl.moveTimeBudget = NO_TIME_LIMIT_MS;
}

// A command handled during the search may have ended the game, stopped play
// or started an analysis; think itself drops a move whose position is gone.
void playEngineMove() {
    Move move = MOVE_END;
    think(move);
    if (isMove(move) && gameState.gameInProgress && !gameState.forceMode && !gameState.analyzeMode)
        playGameMove(GameBoard, move, 1);
}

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
    // The strong style evaluates with the built-in net; it plays on with the
    // hand-written evaluation if the engine's own copy is damaged.
    if (std::string error; strong::loadBuiltinNetwork(error)) strong::chooseNetwork(true);
    else std::fprintf(stderr, "%s\n", error.c_str());
    gameState.forceMode = 1;
    gameState.gameInProgress = 0;
    partnerState.hasPartner = 0;
    gameState.ponderEnabled = 1;
    setupNewGame();
    useCrazyhouseRules(GameBoard);
    gameState.crazyhouseMode = 1;
    // Without tables the search cannot run, so there is no point going on.
    if (allocateHashTables(START_HASH_BYTES) != 0) {
        std::fputs("Not enough memory!\n", stderr);
        std::exit(1);
    }
    runCommandFile(CONFIG_FILE_NAME);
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

void runMainLoopStep() {
    if (uciActive()) {
        runUciStep();
        return;
    }
    sendGameEndNotice();
    // Between searches: the thread count and table size asked for take effect.
    applySearchSettings();
    tellPartnerPieces();
    if (gameState.gameInProgress && !gameState.forceMode) {
        if (GameBoard.sideToMove == GameBoard.engineColor) {
            playEngineMove();
            tellPartnerPieces();
        } else if (!gameState.crazyhouseMode) {
            askPartnerToSitWhileOpponentWaits();
        } else if (GameBoard.ply != 1 && gameState.ponderEnabled && !gameState.analyzeMode) {
            ponder();
        }
    }
    // A ping that came while the engine was to move is answered once its move is out.
    answerPendingPings();
}

void runMainLoop() {
    quitAtEndOfInput();
    for (;;) {
        runMainLoopStep();
        // An idle pass lasts at most this long, and ends as soon as a line arrives.
        pauseForInput(IDLE_SLEEP_MS);
        pollInput();
    }
}

}  // namespace vantrel
