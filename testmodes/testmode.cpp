/*
 * Replays a recorded game on GameBoard and has the engine suggest a move at the chosen positions.
 * The arguments become a Target, and after each replayed move the position is compared with it.
 * Suggestions are only printed: the replay goes on with the file's own move. Totals appear when a
 * result token or a mate ends the game, but not when the file runs out or a move is illegal.
 */
#include "testmodes/testmode.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/types.h"
#include "engine/console.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/search.h"
#include "search/think.h"
#include "testmodes/bgpn.h"

namespace vantrel {

namespace {

// moveNumber and color count only when everyPosition is false.
struct Target {
    bool everyPosition = true;
    int moveNumber = 0;
    Color color = WHITE;
};

// The decimal value, clamped to int, 0 for no number: a position number
// outside the game simply never matches.
int positionNumber(const char* text) {
    // strtoll stops at the first character that is not a digit and saturates on overflow, so "12x"
    // gives 12 and a number of thirty digits ends up as INT_MAX.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

Target targetFrom(int argc, char** argv) {
    Target t;
    if (argc == 5) {  // a number without a colour examines every position
        t.everyPosition = false;
        t.moveNumber = positionNumber(argv[3]);
        // The comparison is exact: "black" in lower case selects White.
        t.color = std::strcmp(argv[4], "BLACK") == 0 ? BLACK : WHITE;
    }
    return t;
}

// The number is that of the move just played, and the colour is the side now to move. At ply 1
// Black is to move and at ply 2 White is, and both have number 1. The position before the first
// move is never offered, because replayGame asks only after playing a move.
bool isTargetPosition(const Target& t) {
    return t.everyPosition ||
           ((GameBoard.ply - 1) / 2 + 1 == t.moveNumber && GameBoard.sideToMove == t.color);
}

void outputStatistics() {
    // think adds a search's counts to the totals only when the next think
    // starts, so the last search is counted here or the figures would miss it
    // (its time is already in totalThinkMs).
    const unsigned long long nodes = searchTotals.totalNodes + searchCounters.nodeCount;
    const unsigned long long quiesces = searchTotals.totalQuiesces + searchCounters.quiesceCount;
    // A negative total would turn into a huge unsigned number, so it counts as 0.
    const unsigned long long thinkMs =
        searchTotals.totalThinkMs > 0 ? (unsigned long long)searchTotals.totalThinkMs : 0;
    char line[160];
    output("\n\n");
    std::snprintf(line, sizeof line, " Searches overall: %llu\n", nodes);
    output(line);
    std::snprintf(line, sizeof line, "QSearches overall: %llu\n", quiesces);
    output(line);
    std::snprintf(line, sizeof line, "ClockTicks       : %llu\n", thinkMs);
    output(line);
    // Nodes of both kinds per millisecond; the added 1 avoids dividing by zero when no time was
    // recorded.
    std::snprintf(line, sizeof line, "mNPS             : %llu\n\n", (nodes + quiesces) / (thinkMs + 1));
    output(line);
}

// The tables are aged before each search, and think leaves its choice in m.
void suggestMove() {
    ageHashTables();
    output("\n\n");
    Move m = MOVE_END;
    think(m);
    char text[MOVE_TEXT_SIZE];
    moveToText(m, text);
    output("Vantrel suggests:");
    output(text);
    output("\n\n");
}

void replayGame(std::FILE* file, const Target& target) {
    char text[BGPN_TOKEN_SIZE];
    for (;;) {
        if (GameBoard.sideToMove == WHITE) {
            char number[24];
            std::snprintf(number, sizeof number, "%d.", GameBoard.ply / 2 + 1);
            output(number);
        }
        if (readBgpnMove(file, 'A', text) == -1) {
            output("  EOF \n\n");
            return;
        }
        const bool over = std::strcmp(text, "OVER") == 0;
        // over is tested first, so the word "OVER" is never parsed as a move.
        if (!over && playGameMove(GameBoard, parseMove(GameBoard, text), 0) != 0) {
            output("Illegal move in file: ");
            output(text);
            output("\n");
            return;
        }
        // A mating move ends the replay before it is echoed.
        if (over || isCheckmate(GameBoard)) {
            outputStatistics();
            return;
        }
        output(text);
        output(" ");
        // The engine takes the side to move before any search, so it thinks for the player whose
        // turn it is.
        setEngineColor(GameBoard, GameBoard.sideToMove);
        if (isTargetPosition(target)) suggestMove();
    }
}

}  // namespace

// With four arguments the number is ignored and every position is examined. The result is 0 once
// the file was opened, even if the replay stopped at an illegal move.
int runTestMode(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        output("Usage:\n");
        output("vantrel test <input file> <positionNr*> <Color*>  * = optional");
        return 1;
    }
    std::FILE* file = std::fopen(argv[2], "r");
    if (!file) {
        std::fprintf(stderr, "Cannot open game file %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    replayGame(file, targetFrom(argc, argv));
    std::fclose(file);
    return 0;
}

}  // namespace vantrel
