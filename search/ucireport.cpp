/*
 * Turns the state of a running search into UCI text lines and hands them to output. The info line
 * draws its counters, score and variation from one worker and adds the helpers' nodes. To check
 * the variation, its moves are played on that worker's own board and then taken back, so the board
 * must stand where the variation begins, and it stands there again afterwards.
 */
#include "search/ucireport.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/clock.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/worker.h"

namespace vantrel {

namespace {

// Enough for any variation the stacks can hold.
constexpr int PV_TEXT_SIZE = MAX_HEIGHT * (MOVE_TEXT_SIZE + 1) + 8;

// The classic style's iteration k searches k - 1 plies; the strong style's, k.
int depthOf(int iteration) {
    iteration = std::max(1, iteration);
    // Both styles report at least 1: classic iterations 1 and 2 both give depth 1, and iteration 7
    // gives 6.
    return gameState.strongStyle ? iteration : std::max(1, iteration - 1);
}

// Permille of the table filled by this search's own stores.
int hashFullPermille(const SearchWorker& w) {
    // With hashEntries at 1000 the divisor is 2000, so a hashFill of 500 reads as 250. The cap
    // keeps the figure within the permille range, and a table without entries gives 0 instead of a
    // division by zero.
    const std::uint64_t entries = 2 * tt.hashEntries;
    return entries == 0 ? 0 : int(std::min<std::uint64_t>(1000, w.counters.hashFill * 1000 / entries));
}

// The worker's root variation as far as each move is legal where it stands.
void variationText(SearchWorker& w, char* text, int size) {
    Board& b = w.board;
    int used = 0, made = 0;
    text[0] = '\0';
    for (int i = 0; i < w.stacks.pvLength[0]; ++i) {
        const Move m = w.stacks.pvTable[0][i];
        // make is reached only with a move legal on the board as it now stands; the first one that
        // is not ends the text.
        if (!isLegalMove(b, m)) break;
        char moveText[MOVE_TEXT_SIZE];
        uciMoveText(m, moveText);
        const int n = std::snprintf(text + used, std::size_t(size - used), " %s", moveText);
        // snprintf returns the length it needed, so reaching size means the text was cut. Leaving
        // before make keeps made equal to the moves on the board, which the loop below relies on.
        if (n < 0 || used + n >= size) break;
        used += n;
        make(b, m);
        ++made;
    }
    for (int i = 0; i < made; ++i) unmake(b);
}

}  // namespace

void uciScoreText(int score, char* text, int size) {
    if (score >= DECISIVE_SCORE || score <= -DECISIVE_SCORE) {
        // Ten points of score stand for one ply. MATE_SCORE - 30 is 3 plies and gives "mate 2";
        // -(MATE_SCORE - 40) is 4 plies and gives "mate -2".
        const int plies = std::max(1, (MATE_SCORE - std::abs(score)) / 10);
        std::snprintf(text, std::size_t(size), "mate %d", score > 0 ? (plies + 1) / 2 : -(plies / 2));
        return;
    }
    std::snprintf(text, std::size_t(size), "cp %d", score);
}

void uciMoveText(Move m, char* text) {
    moveToText(m, text);
    // Only a promotion's letter follows the squares.
    if (text[0] != '\0' && text[1] != '@' && text[4] != '\0')
        text[4] = char(std::tolower((unsigned char)text[4]));
}

void sendUciCurrentMove(const SearchWorker& w, Move m, int number, int depth) {
    constexpr int AFTER_MS = 3000;
    if (int(nowMilliseconds()) - w.root.searchStartTime < AFTER_MS) return;
    char text[MOVE_TEXT_SIZE];
    uciMoveText(m, text);
    char line[96];
    std::snprintf(line, sizeof line, "info depth %d currmove %s currmovenumber %d\n", depth, text, number);
    output(line);
}

void sendUciInfo(SearchWorker& w, int score, int iteration) {
    const int depth = depthOf(iteration);
    const int ms = std::max(0, int(nowMilliseconds()) - w.root.searchStartTime);
    const std::uint64_t nodes = w.counters.nodeCount + helperNodesSoFar();
    // The divisor is at least 1, so a report within the first millisecond cannot divide by zero.
    const std::uint64_t nps = nodes * 1000 / std::uint64_t(std::max(1, ms));
    char scoreText[32];
    uciScoreText(score, scoreText, sizeof scoreText);
    char pv[PV_TEXT_SIZE];
    variationText(w, pv, sizeof pv);
    char line[PV_TEXT_SIZE + 256];
    // The variation text brings its own leading blank, so " pv" joins it directly, and both vanish
    // when no move was legal.
    std::snprintf(line, sizeof line,
                  "info depth %d seldepth %d multipv 1 score %s nodes %" PRIu64 " nps %" PRIu64
                  " hashfull %d time %d%s%s\n",
                  depth, std::max(depth, w.counters.selDepth), scoreText, nodes, nps,
                  hashFullPermille(w), ms, pv[0] ? " pv" : "", pv);
    output(line);
}

}  // namespace vantrel
