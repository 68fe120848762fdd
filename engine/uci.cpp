#include "engine/uci.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/attacks.h"
#include "board/version.h"
#include "engine/console.h"
#include "engine/gamerecord.h"
#include "engine/searchsettings.h"
#include "engine/ucioptions.h"
#include "engine/uciposition.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/searchcontrol.h"
#include "search/strong/strongroot.h"
#include "search/think.h"
#include "search/timecap.h"
#include "search/ucireport.h"
#include "search/worker.h"

namespace vantrel {

namespace {

// Standing in for a clock the interface did not give: it never binds.
constexpr int UNKNOWN_CLOCK_MS = 1000000000;
// A depth limit no search reaches: searches without a time limit.
constexpr int UNLIMITED_DEPTH = 1000;
constexpr int WORD_SIZE = 64;
// Lines that wait for the running search to end; more are refused.
constexpr int MAX_WAITING_LINES = 8;
constexpr int WAITING_LINE_SIZE = 8192;

// What one "go" asked for; -1 where it did not say.
struct GoRequest {
    long long clockMs[2] = {-1, -1};
    long long incrementMs[2] = {0, 0};
    long long movesToGo = 0, depth = 0, moveTimeMs = 0, nodes = 0;
    bool infinite = false, ponder = false;
    RootMoveFilter searchMoves;
};

struct UciState {
    bool active = false;
    bool goPending = false;
    bool searching = false;  // from the start of a go until its bestmove
    bool stopAsked = false, ponderHit = false;
    GoRequest go;
    int waiting = 0;
    char waitingLines[MAX_WAITING_LINES][WAITING_LINE_SIZE] = {};
};
UciState& uci = *new UciState;

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void sendInfoString(const char* format, const char* a, const char* b = "") {
    char text[2 * WORD_SIZE + 600];
    std::snprintf(text, sizeof text, format, a, b);
    char line[sizeof text + 16];
    std::snprintf(line, sizeof line, "info string %s\n", text);
    output(line);
}

void refuseLine(const char* reason, const char* line) { sendInfoString("Error (%s): %.500s", reason, line); }

// ---- position and ucinewgame ----

void newGame() {
    strong::startStrongGame();
    ageHashTables();
}

void commandPosition(const char* line, const char* args) {
    if (const char* error = setUciPosition(GameBoard, args, uciBughouse())) {
        refuseLine(error, line);
        return;
    }
    gameState.crazyhouseMode = uciBughouse() ? 0 : 1;
    gameState.gameInProgress = 1;
    gameState.forceMode = 0;
    gameState.analyzeMode = 0;
    // Entries of the moves before stay as the game's own would.
    searchTotals.hashAge = (GameBoard.ply - 1) & 7;
}

// ---- go ----

bool readCount(const char*& p, long long& value, bool mayBeNegative) {
    char word[WORD_SIZE];
    if (!nextUciWord(p, word, sizeof word)) return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(word, &end, 10);
    if (end == word || *end != '\0' || errno != 0 || (n < 0 && !mayBeNegative)) return false;
    value = n;
    return true;
}

bool isGoWord(const char* w) {
    static constexpr const char* WORDS[] = {"wtime", "btime",    "winc",     "binc",   "movestogo", "depth",
                                            "nodes", "movetime", "infinite", "ponder", "searchmoves", "mate"};
    for (const char* g : WORDS)
        if (is(w, g)) return true;
    return false;
}

void readSearchMoves(const char*& p, GoRequest& go) {
    char word[WORD_SIZE];
    for (const char* q = p; nextUciWord(q, word, sizeof word) && !isGoWord(word); p = q) {
        char text[MOVE_TEXT_SIZE];
        Move list[MOVE_LIST_CAPACITY];
        const int n = legalMoves(GameBoard, list);
        bool found = false;
        for (int i = 0; i < n && !found; ++i) {
            uciMoveText(list[i], text);
            if (strcasecmp(text, word) == 0 && go.searchMoves.count < MOVE_LIST_CAPACITY) {
                go.searchMoves.moves[go.searchMoves.count++] = list[i];
                found = true;
            }
        }
        if (!found) sendInfoString("Error (searchmoves: no legal move %.40s): ignored", word);
    }
}

// Every word is read; a bad one is named and left out, and the search still
// runs, since an interface waits for its bestmove.
GoRequest readGo(const char* args) {
    GoRequest go;
    const char* p = args;
    char word[WORD_SIZE];
    while (nextUciWord(p, word, sizeof word)) {
        long long n = 0;
        bool ok = true;
        if (is(word, "infinite")) go.infinite = true;
        else if (is(word, "ponder")) go.ponder = true;
        else if (is(word, "searchmoves")) readSearchMoves(p, go);
        // A clock may read below zero once it has run out.
        else if (is(word, "wtime") && (ok = readCount(p, n, true))) go.clockMs[WHITE] = std::max(0LL, n);
        else if (is(word, "btime") && (ok = readCount(p, n, true))) go.clockMs[BLACK] = std::max(0LL, n);
        else if (is(word, "winc") && (ok = readCount(p, n, false))) go.incrementMs[WHITE] = n;
        else if (is(word, "binc") && (ok = readCount(p, n, false))) go.incrementMs[BLACK] = n;
        else if (is(word, "movestogo") && (ok = readCount(p, n, false))) go.movesToGo = n;
        else if (is(word, "depth") && (ok = readCount(p, n, false))) go.depth = n;
        else if (is(word, "mate") && (ok = readCount(p, n, false))) go.depth = 2 * n;
        else if (is(word, "nodes") && (ok = readCount(p, n, false))) go.nodes = n;
        else if (is(word, "movetime") && (ok = readCount(p, n, false))) go.moveTimeMs = n;
        else if (!isGoWord(word)) sendInfoString("Error (unknown go word %.40s): ignored", word);
        if (!ok) sendInfoString("Error (%.40s needs a whole number): ignored", word);
    }
    return go;
}

int clampedInt(long long v) { return int(std::min<long long>(v, INT_MAX)); }

// The search's limits from go. Untimed: pondering, or "infinite".
void applyLimits(const GoRequest& go, bool untimed) {
    Board& b = GameBoard;
    const Color us = b.sideToMove;
    setEngineColor(b, us);
    // A clock given for one side only stands for both.
    const Color them = otherColor(us);
    const long long mine = go.clockMs[us] >= 0 ? go.clockMs[us] : go.clockMs[them];
    const long long theirs = go.clockMs[them] >= 0 ? go.clockMs[them] : mine;
    const bool clockGiven = mine >= 0;
    setClock(b, us, clampedInt(clockGiven ? mine : UNKNOWN_CLOCK_MS));
    setClock(b, them, clampedInt(clockGiven ? theirs : UNKNOWN_CLOCK_MS));
    clockState.clockKnown = clockGiven && !untimed ? 1 : 0;
    clockState.clockAfterOwnMoveKnown = 0;
    clockState.incrementMs = clampedInt(go.incrementMs[us]);
    clockState.movesToGo = clampedInt(go.movesToGo);
    clockState.fixedMoveMs = untimed ? 0 : fixedMoveTimeMs(double(go.moveTimeMs));
    const bool timed = !untimed && (clockGiven || go.moveTimeMs > 0);
    // The classic style's iteration k searches k - 1 plies, after one of quiescence.
    const long long depth = go.depth <= 0 ? 0 : gameState.strongStyle ? go.depth : go.depth + 2;
    if (depth > 0) searchParams.sd = int(std::min<long long>(depth, UNLIMITED_DEPTH));
    else if (!timed) searchParams.sd = UNLIMITED_DEPTH;
    searchControl.nodeLimit = std::uint64_t(go.nodes);
    rootMoveFilter = go.searchMoves;
    startMoveClock(b);
}

void clearLimits(int savedDepth) {
    searchParams.sd = savedDepth;
    searchControl.nodeLimit = 0;
    rootMoveFilter.count = 0;
    clockState.fixedMoveMs = 0;
    clockState.movesToGo = 0;
    clockState.clockKnown = 0;
}

Move searchOnce(const GoRequest& go, bool untimed) {
    const int savedDepth = searchParams.sd;
    applyLimits(go, untimed);
    openTurnSearch();
    copyBoard(GameBoard, SearchBoard);
    searchControl.moveNow = 0;
    searchControl.thinkAgain = 0;
    searchControl.stopSearch = 0;
    Move move = MOVE_END;
    SearchResult result;
    searchGameBoard(move, result);
    closeTurnSearch();
    clearLimits(savedDepth);
    return move;
}

// The second move of the variation, when it answers best where it stands.
Move ponderMoveAfter(Move best) {
    const SearchWorker& w = mainWorker;
    if (w.stacks.pvLength[0] < 2 || w.stacks.pvTable[0][0] != best) return MOVE_END;
    Board& b = GameBoard;
    make(b, best);
    const Move reply = w.stacks.pvTable[0][1];
    const bool legal = isLegalMove(b, reply) != 0;
    unmake(b);
    return legal ? reply : MOVE_END;
}

void sendBestMove(Move best) {
    char text[MOVE_TEXT_SIZE], ponderText[MOVE_TEXT_SIZE] = "";
    uciMoveText(best, text);
    const Move reply = ponderMoveAfter(best);
    if (isMove(reply)) uciMoveText(reply, ponderText);
    char line[64];
    std::snprintf(line, sizeof line, "bestmove %s%s%s\n", text, ponderText[0] ? " ponder " : "", ponderText);
    output(line);
}

void waitForStopOrPonderhit() {
    while (!uci.stopAsked && !uci.ponderHit) waitForInput();
}

void runGo() {
    GoRequest& go = uci.go;
    uci.searching = true;
    uci.ponderHit = false;
    if (uci.stopAsked) {
        // Stopped before it began: the shallowest search gives the move.
        go.infinite = go.ponder = false;
        go.depth = 1;
        go.nodes = 0;
    }
    const bool untimed = go.infinite || go.ponder || (go.clockMs[WHITE] < 0 && go.clockMs[BLACK] < 0 &&
                                                      go.moveTimeMs <= 0 && go.depth <= 0 && go.nodes <= 0);
    Move list[MOVE_LIST_CAPACITY];
    if (legalMoves(GameBoard, list) == 0) {
        // Nothing to search, but an analysis still ends only when told.
        if (go.infinite || go.ponder) waitForStopOrPonderhit();
        output(inCheck(GameBoard, GameBoard.sideToMove) ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
        output("info string no legal move\n");
        output("bestmove 0000\n");
        uci.searching = false;
        uci.stopAsked = false;
        return;
    }
    Move best = searchOnce(go, untimed);
    if (go.ponder && uci.ponderHit && !uci.stopAsked) {
        // The move pondered on was played: now the search is on the clock,
        // with the tables the pondering filled.
        go.ponder = false;
        best = searchOnce(go, false);
    } else if (untimed && (go.infinite || go.ponder)) {
        waitForStopOrPonderhit();
    }
    if (!isLegalMove(GameBoard, best)) {
        char text[MOVE_TEXT_SIZE];
        uciMoveText(best, text);
        sendInfoString("the search gave no legal move (%s): playing the first legal one", text);
        legalMoves(GameBoard, list);
        best = list[0];
    }
    sendBestMove(best);
    uci.searching = false;
    uci.stopAsked = false;
}

// ---- the command words ----

void waitForSearch(const char* line, bool endsTheSearch) {
    if (uci.waiting == MAX_WAITING_LINES) {
        refuseLine("too many lines during the search", line);
        return;
    }
    std::snprintf(uci.waitingLines[uci.waiting++], WAITING_LINE_SIZE, "%s", line);
    if (endsTheSearch) {
        uci.stopAsked = true;
        interruptSearch();
    }
}

void runWaitingLines() {
    // A waiting line may be another "go": it runs at the next pass.
    char line[WAITING_LINE_SIZE];
    while (uci.waiting > 0 && !uci.goPending) {
        std::snprintf(line, sizeof line, "%s", uci.waitingLines[0]);
        --uci.waiting;
        std::memmove(uci.waitingLines[0], uci.waitingLines[1], std::size_t(uci.waiting) * WAITING_LINE_SIZE);
        uciCommand(line);
    }
}

}  // namespace

bool uciActive() { return uci.active; }

void startUci() {
    uci.active = true;
    interfaceOptions.uci = 1;
    // The xboard thinking lines would only confuse a UCI interface.
    interfaceOptions.postThinking = 0;
    gameState.xboardMode = 0;
    // Nothing a UCI interface relies on depends on the style, so the stronger one it is.
    gameState.strongStyle = 1;
    gameState.crazyhouseMode = 1;
    gameState.gameInProgress = 1;
    gameState.forceMode = 0;
    gameState.analyzeMode = 0;
    gameState.ponderEnabled = 0;
}

void uciCommand(const char* line) {
    const char* p = line;
    char word[WORD_SIZE];
    if (!nextUciWord(p, word, sizeof word)) return;
    const char* args = p;
    if (is(word, "uci")) {
        output("id name Vantrel " VANTREL_VERSION_ID "\n");
        output("id author the Vantrel developers\n");
        sendUciOptions();
        output("uciok\n");
    } else if (is(word, "isready")) {
        output("readyok\n");
    } else if (is(word, "quit")) {
        shutdownAndExit();
    } else if ((is(word, "stop") || is(word, "ponderhit")) && uci.searching && uci.waiting > 0) {
        // It belongs to the go that waits, not to the search it has ended.
        waitForSearch(line, false);
    } else if (is(word, "stop")) {
        if (uci.goPending) {
            // Stopped before it began: the go still owes its bestmove, soon.
            uci.stopAsked = true;
            return;
        }
        if (!uci.searching) return;
        uci.stopAsked = true;
        interruptSearch();
    } else if (is(word, "ponderhit")) {
        if (uci.goPending && uci.go.ponder) {
            // The move came before the pondering began: a search on the clock it is.
            uci.go.ponder = false;
            return;
        }
        if (!uci.searching || !uci.go.ponder) return;
        uci.ponderHit = true;
        interruptSearch();
    } else if (is(word, "debug") || is(word, "register")) {
        // Nothing to switch and nothing to register.
    } else if (is(word, "setoption") || is(word, "ucinewgame") || is(word, "position") || is(word, "go")) {
        if (uci.searching) {
            waitForSearch(line, !is(word, "setoption"));
        } else if (is(word, "setoption")) {
            if (const char* error = setUciOption(args)) refuseLine(error, line);
        } else if (is(word, "ucinewgame")) {
            newGame();
        } else if (is(word, "position")) {
            commandPosition(line, args);
        } else {
            uci.go = readGo(args);
            uci.goPending = true;
            uci.stopAsked = false;
        }
    } else {
        refuseLine("unknown command", line);
    }
}

void runUciStep() {
    applySearchSettings();
    if (uci.goPending) {
        uci.goPending = false;
        runGo();
    }
    runWaitingLines();
}

}  // namespace vantrel
