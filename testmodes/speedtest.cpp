/*
 * Measures how fast moves are made and unmade, positions evaluated and quiet moves generated along
 * one recorded game. The game is first played on GameBoard and kept in storedGame; each timing
 * then walks back to the game's start and forward again, PASSES times. Every timing therefore
 * needs the board at the game's last position and leaves it there. The plain walk is timed first,
 * since its time is subtracted from the other two.
 */
#include "testmodes/speedtest.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/clock.h"
#include "board/movegen.h"
#include "board/types.h"
#include "engine/console.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "position/eval.h"
#include "search/gamestate.h"
#include "testmodes/bgpn.h"

namespace vantrel {

namespace {

constexpr int PASSES = 10000;

// The game record refuses moves beyond the ply limit, so a game never holds more.
Move storedGame[MAX_PLIES];
// Each generator call overwrites this list; only the returned counts are used.
Move scratchList[MOVE_LIST_CAPACITY];

// Keeps the results alive, so no optimiser can drop the calls being timed.
volatile std::int32_t resultSink;

// The format must hold exactly one conversion, for a long long.
void outputFormatted(const char* format, long long value) {
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    output(line);
}

// A clock tick is a millisecond: a loop can finish inside one, and the
// subtraction of the make/unmake time can leave nothing, so a rate exists
// only for a positive time.
void outputRate(long long calls, int milliseconds, const char* unit) {
    char line[128];
    // The division comes first, so rates are whole thousands: 800000 calls in 300 ms give 2666 *
    // 1000 = 2666000.
    if (milliseconds > 0)
        std::snprintf(line, sizeof line, "%lld %s per second. \n", calls / milliseconds * 1000, unit);
    else
        std::snprintf(line, sizeof line, "(too fast to measure) %s per second. \n", unit);
    output(line);
}

// Returns how many moves were stored. A result token, the end of the file or an illegal move ends
// the game, and the moves before it are still timed. Play starts from the position GameBoard
// already holds.
int storeGame(std::FILE* file) {
    char text[BGPN_TOKEN_SIZE];
    int n = 0;
    for (;;) {
        const int status = readBgpnMove(file, 'A', text);
        if (status == -1) {
            output("  EOF \n\n");
            return n;
        }
        if (std::strcmp(text, "OVER") == 0) return n;
        if (GameBoard.sideToMove == WHITE) outputFormatted("%lld.", GameBoard.ply / 2 + 1);
        const Move m = parseMove(GameBoard, text);
        // The limit is tested before the move is played, so the board never gets a move that
        // storedGame has no room for.
        if (n == MAX_PLIES || playGameMove(GameBoard, m, 0) != 0) {
            output("Illegal move in file: ");
            output(text);
            output("\n");
            return n;
        }
        storedGame[n++] = m;
        output(text);
        output(" ");
    }
}

void unmakeAll(int n) {
    for (int i = 0; i < n; ++i) GameBoard.unmakeMove(GameBoard);
}

// Unmaking comes first because the board starts each pass at the end of the game.
int timeMakeUnmake(int n) {
    const int t0 = int(nowMilliseconds());
    for (int pass = 0; pass < PASSES; ++pass) {
        unmakeAll(n);
        for (int i = 0; i < n; ++i) GameBoard.makeMove(GameBoard, storedGame[i]);
    }
    return int(nowMilliseconds()) - t0;
}

// Evaluates after every unmake and every make, so a game of 60 moves gives 2 * 10000 * 60 =
// 1200000 calls, the figure runSpeedTest reports.
int timeEval(int n) {
    const int t0 = int(nowMilliseconds());
    std::int32_t sum = 0;
    for (int pass = 0; pass < PASSES; ++pass) {
        for (int i = 0; i < n; ++i) {
            GameBoard.unmakeMove(GameBoard);
            sum += eval(GameBoard, partnerFeed());
        }
        for (int i = 0; i < n; ++i) {
            GameBoard.makeMove(GameBoard, storedGame[i]);
            sum += eval(GameBoard, partnerFeed());
        }
    }
    resultSink = sum;
    return int(nowMilliseconds()) - t0;
}

// Takes the same walk as timeMakeUnmake, with one generator call after each step, so subtracting
// that time leaves roughly the generator's share.
int timeMoveGen(int n) {
    const int t0 = int(nowMilliseconds());
    std::int32_t sum = 0;
    for (int pass = 0; pass < PASSES; ++pass) {
        for (int i = 0; i < n; ++i) {
            GameBoard.unmakeMove(GameBoard);
            sum += generateQuietMoves(GameBoard, scratchList);
        }
        for (int i = 0; i < n; ++i) {
            GameBoard.makeMove(GameBoard, storedGame[i]);
            sum += generateQuietMoves(GameBoard, scratchList);
        }
    }
    resultSink = sum;
    return int(nowMilliseconds()) - t0;
}

}  // namespace

int runSpeedTest(int argc, char** argv) {
    if (argc != 3) {
        output("Usage:\n");
        output("vantrel speedtest <input file>");
        return 1;
    }
    std::FILE* file = std::fopen(argv[2], "r");
    if (!file) {
        std::fprintf(stderr, "Cannot open game file %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    const int n = storeGame(file);
    // 64 bits, because a long game timed inside one tick would overflow 32 in the rate.
    const long long pairs = 1LL * PASSES * n, calls = 2LL * PASSES * n;

    output("\n\n Game stored, starting makeUnmake speed test ... \n");
    const int makeUnmakeMs = timeMakeUnmake(n);
    outputFormatted("%lld make/unmake at ", pairs);
    outputRate(pairs, makeUnmakeMs, "make/unmake");

    output("\n\n starting eval() speed test ... \n");
    // If the whole loop took 900 ms and the plain walk 300, 600 ms are charged to eval.
    const int evalMs = timeEval(n) - makeUnmakeMs;
    outputFormatted("%lld eval() at ", calls);
    outputRate(calls, evalMs, "eval");

    output("\n\n starting MoveGen speed test ... \n");
    const int moveGenMs = timeMoveGen(n) - makeUnmakeMs;
    outputFormatted("%lld MoveGen at ", calls);
    outputRate(calls, moveGenMs, "MoveGen");

    std::fclose(file);
    return 0;
}

}  // namespace vantrel
