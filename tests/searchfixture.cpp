/*
 * Puts the engine's global state into a repeatable starting point for search tests and observes
 * what a search does from there. A test places its pieces first, then resets the rest of the
 * state, and only then changes single parameters or starts recording, because the reset overwrites
 * both. Visited nodes go through an observer hook into one static array, which the next recording
 * reuses. Standard output is captured by pointing descriptor 1 at a temporary file.
 */
#include "tests/searchfixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "board/clock.h"
#include "board/history.h"
#include "engine/notation.h"
#include "engine/parameters.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/strong/strongroot.h"
#include "tests/boardfixture.h"

namespace vantrel {

namespace {

NodeRecord records[MAX_NODE_RECORDS];
int recordCount = 0;

void recordNode(int alpha, int beta, int depth, int height, int noNull) {
    // Nodes past the capacity are dropped silently, so a full record holds the earliest ones.
    if (recordCount >= MAX_NODE_RECORDS) return;
    const Board& b = SearchBoard;
    // Reading the last move needs a ply of at least 1; setupSearchPosition starts at 3.
    records[recordCount++] = {alpha, beta, depth, height, noNull, b.moveHistory[b.ply - 1], searchState.iteration};
}

}  // namespace

void prepareSearch() {
    // Other tests release or resize the tables; a search test needs its own size.
    if (!tt.hashTables[WHITE] || !tt.hashTables[BLACK] || tt.hashEntries != 16777216 / 32) {
        OutputCapture quiet;
        if (allocateHashTables(16777216) != 0) throw std::runtime_error("no hash tables");
    }
    ageHashTables();
    searchCounters.hashHits = searchCounters.hashFill = 0;
    resetHistory();
    searchCounters = SearchCounters{};
    searchState = SearchState{};
    rootState = RootState{};
    searchControl = SearchControl{};
    searchControl.moveTimeBudget = 100000000.0;
    clockState = ClockState{};
    partnerState = PartnerState{};
    // The variant was chosen by setupSearchPosition before this reset, so it is carried across.
    const int crazyhouse = gameState.crazyhouseMode;
    gameState = GameState{};
    gameState.crazyhouseMode = crazyhouse;
    gameState.gameInProgress = 1;
    searchParams = SearchParams{};
    searchParams.nullreduct = FIXED_NULLREDUCT;
    evalParams = EvalParams{};
    evalParams.nkfactor = FIXED_NKFACTOR;
    evalParams.bcfactor = FIXED_BCFACTOR;
    searchTotals.learnHorizon = 0;
    GameBoard.moveStartTime = clockState.turnStartTime = nowMilliseconds();
}

void setupSearchPosition(const char* pieces, Color sideToMove, bool crazyhouse) {
    setupPosition(SearchBoard, pieces, sideToMove, crazyhouse);
    Board& b = SearchBoard;
    b.ply = 3;
    // Plies 0 to 3 get pawn drops on squares 0 to 3, so no two entries share a target.
    for (int p = 0; p <= b.ply; ++p) {
        b.moveHistory[p] = encodeMove(DROP_MARK, p, PAWN);
        b.undo[p].capturedPiece = 0;
        b.newAttacks[p] = 0;
        b.inCheckAt[p] = 0;
        b.bestCaptureGain[p] = 0;
    }
    // Copied only now, so that GameBoard receives the filled-in history too.
    copyBoard(b, GameBoard);
    gameState.crazyhouseMode = crazyhouse ? 1 : 0;
    GameBoard.moveStartTime = nowMilliseconds();
}

Move moveFromText(const Board& b, const char* text) {
    const Move m = parseCoordinateMove(b, text);
    if (!isMove(m)) throw std::invalid_argument(std::string("not a move: ") + text);
    return m;
}

void startRecordingNodes() {
    recordCount = 0;
    // prepareSearch replaces searchState, and the observer with it, so recording has to start
    // after that call.
    searchState.nodeObserver = recordNode;
}
void stopRecordingNodes() { searchState.nodeObserver = nullptr; }
int recordedNodeCount() { return recordCount; }
const NodeRecord& recordedNode(int i) { return records[i]; }

OutputCapture::OutputCapture() {
    // Text already buffered belongs to the real output and must leave before the switch.
    std::fflush(stdout);
    char name[] = "/tmp/vantrel-output-XXXXXX";
    captureFd_ = ::mkstemp(name);
    if (captureFd_ < 0) throw std::runtime_error("no capture file");
    ::unlink(name);
    // The unlinked file lives on until its last descriptor closes.
    savedFd_ = ::dup(1);
    ::dup2(captureFd_, 1);
}

OutputCapture::~OutputCapture() { finish(); }

void OutputCapture::finish() {
    // Both text() and the destructor come here; -1 marks a capture already ended.
    if (captureFd_ < 0) return;
    std::fflush(stdout);
    char buffer[4096];
    // Descriptor 1 shares its file offset with captureFd_, and writing left it at the end, so
    // pread reads from explicit positions.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(captureFd_, buffer, sizeof buffer, at);
        if (got <= 0) break;
        text_.append(buffer, std::size_t(got));
        at += got;
    }
    ::dup2(savedFd_, 1);
    ::close(savedFd_);
    ::close(captureFd_);
    captureFd_ = savedFd_ = -1;
}

std::string OutputCapture::text() {
    finish();
    return text_;
}

Move strongMoveAtDepth(int depth, int& score) {
    searchParams.sd = depth;
    strong::startStrongGame();
    Move m = MOVE_END;
    SearchResult result{};
    {
        OutputCapture quiet;
        strong::strongRootSearch(m, result);
    }
    // A stop flag left by this search would carry over into the next one. The depth in sd does
    // stay set until prepareSearch.
    searchControl.stopSearch = 0;
    score = result.score;
    return m;
}

}  // namespace vantrel
