#include "search/root.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "board/attacks.h"
#include "board/clock.h"
#include "board/movesort.h"
#include "board/random.h"
#include "position/eval.h"
#include "position/legal.h"
#include "search/bughouseclock.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/idle.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/timecap.h"
#include "search/ucireport.h"
#include "search/worker.h"

namespace vantrel {


namespace {

constexpr int PV_MOVES_SHOWN = 9;

int nowMs() { return int(nowMilliseconds()); }

void send(const char* format, auto... args) {
    char text[1100];
    std::snprintf(text, sizeof text, format, args...);
    output(text);
}

void sendThinking(const char* format, auto... args) {
    char text[1100];
    std::snprintf(text, sizeof text, format, args...);
    outputThinking(text);
}

int hashFillPercent(const SearchWorker& w) {
    const std::int64_t entries = std::int64_t(tt.hashEntries);
    return entries == 0 ? 0 : int(std::int64_t(w.counters.hashFill) * 100 / entries);
}



const char* moodOf(int score) {
    if (score > 500) {
        if (searchTotals.learnHorizon == 0) searchTotals.learnHorizon = GameBoard.ply;
        return ":-))";
    }
    if (score > 140) return ":-)";
    if (score > -140) return ":-|";
    if (score > -500) return ":-(";
    if (searchTotals.learnHorizon == 0) searchTotals.learnHorizon = -GameBoard.ply;
    return ":-((";
}

// The end of a crazyhouse search: a mate is kibitzed, anything else whispered
// with the position the variation leads to.
void sendFinalMessage(SearchWorker& w, int score, const char* variation) {
    if (score > DECISIVE_SCORE) {
        // Mates shorter than five moves speak for themselves.
        if (score < 29950 && gameState.xboardMode == 1)
            send("\ntellics kibitz Mate in %d moves or less ! \n", (MATE_SCORE - score) / 10);
        return;
    }
    const char* mood = moodOf(score);
    output("\n\n");
    if (gameState.xboardMode == 1) send("tellics whisper %s %2d: ", mood, w.state.iteration);
    output(variation);
    char breakdown[256];
    evalBreakdown(w.board, breakdown);
    output(breakdown);
    output("\n");
}

}  // namespace

void sendSummary(SearchWorker& w, Move outMove, int score) {
    const int end = nowMs();
    char moveText[MOVE_TEXT_SIZE];
    moveToText(outMove, moveText);
    output("\n");
    output("Found move: ");
    output(moveText);
    send(" %+d fply: %d  searches: %" PRIu64 " quiesces: %" PRIu64
         " \n            T-hits: %" PRIu64 " T-full: %d (percent)\n",
         score, w.state.iteration - 1, w.counters.nodeCount, w.counters.quiesceCount,
         std::uint64_t(w.counters.hashHits), hashFillPercent(w));
    // The budget doubles while a lost crazyhouse score lasts and can pass
    // the int range under an sd limit; it is printed whole, never wrapped,
    // and as far as the clock's cap lets it run.
    send("Time      : Time Alloc: %lld Clock Ticks Used (in Thousands): %d\n",
         (long long)std::min({searchControl.moveTimeBudget, clockState.moveTimeCap, 9.0e18}),
         end - w.root.searchStartTime);
    output("\n\n");
    searchTotals.totalThinkMs += end - w.root.searchStartTime;
}

namespace {

bool inRootList(const Move* list, int n, Move m) {
    for (int i = 0; i < n; ++i)
        if (list[i] == m) return true;
    return false;
}

// Only the moves the filter names stay, in their order in the list; with no
// legal move among them, every legal move stays.
int filterRootMoves(Move* list, int n) {
    const RootMoveFilter& f = rootMoveFilter;
    if (f.count == 0) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (inRootList(f.moves, f.count, list[i])) std::swap(list[kept++], list[i]);
    return kept == 0 ? n : kept;
}

}  // namespace

void rootVariation(SearchWorker& w, Move move) {
    Move* row = w.stacks.pvTable[0];
    const Move* below = w.stacks.pvTable[1];
    const int n = w.stacks.pvLength[1];
    row[0] = move;
    for (int i = 0; i < n; ++i) row[i + 1] = below[i];
    w.stacks.pvLength[0] = n + 1;
    noteRootChoice(w, move);
}

int openRootSearch(SearchWorker& w, Move& outMove, SearchResult& result) {
    Board& b = w.board;
    w.root.searchStartTime = w.root.lastThinkingTime = nowMs();
    w.root.waitedForInput = false;
    w.root.completedIterations = 0;
    w.root.reportedIteration = 0;
    result.score = -INFINITE_SCORE;
    b.inCheckAt[b.ply] = 0;

    Move* list = w.stacks.moveStack[0];
    const int n = filterRootMoves(list, legalMoves(b, list));
    if (n == 1 && gameState.crazyhouseMode == 1 && gameState.analyzeMode == 0) {
        outMove = list[0];
        return -1;
    }
    if (n == 0) {
        list[0] |= MOVE_END;
        w.state.rootMoveIndex = 0;
        outMove = list[0];
        outputThinking("  0 -32000       0        0  #-0   \n");
        waitForCommand();
        w.root.waitedForInput = true;
        return -1;
    }
    return n;
}

void closeRootSearch(SearchWorker& w, Move outMove, int score, bool exhausted) {
    // A UCI interface hears the last state of the search and waits for nothing.
    if (interfaceOptions.uci) {
        // A move taken from the table unsearched still gets its line.
        if (w.root.reportedIteration == 0 && isMove(outMove)) {
            w.stacks.pvTable[0][0] = outMove;
            w.stacks.pvLength[0] = 1;
            w.root.reportedIteration = w.state.iteration;
        }
        if (w.root.reportedIteration > 0) sendUciInfo(w, score, w.root.reportedIteration);
        return;
    }
    if (searchControl.thinkAgain == 0 && gameState.analyzeMode == 0 && gameState.forceMode == 0) {
        printThinking(w, score);
        sendSummary(w, outMove, score);
    }
    // An analysis that ran out of depth waits for the next command.
    if ((gameState.analyzeMode == 1 || gameState.forceMode == 1) && exhausted) waitForCommand();
}

void sendPonderingLine(Move first, int score, int iteration, int shallowest) {
    char moveText[MOVE_TEXT_SIZE] = "";
    if (isMove(first)) moveToText(first, moveText);
    char line[128];
    std::snprintf(line, sizeof line, "pondering %s %6d [%2d-%2d]\n", moveText, score, iteration, shallowest);
    outputThinking(line);
}

void noteRootChoice(SearchWorker& w, Move move) {
    w.root.choiceKey = w.board.hashKey;
    w.root.choiceSide = w.board.sideToMove;
    w.root.choice = move;
}

Move rootChoiceFor(const Board& board) {
    const SearchWorker& w = mainWorker;
    if (w.root.choiceKey != board.hashKey || w.root.choiceSide != board.sideToMove) return MOVE_END;
    return w.root.choice;
}

void outputThinking(const char* text) {
    if (!interfaceOptions.postThinking) return;
    const std::size_t n = std::strlen(text);
    if (!interfaceOptions.wholeLines || n == 0 || text[n - 1] != '\r') {
        output(text);
        return;
    }
    char line[1200];
    std::snprintf(line, sizeof line, "%.*s\n", int(n - 1), text);
    output(line);
}

void allocateTime() {
    const SearchWorker& w = mainWorker;
    double& budget = searchControl.moveTimeBudget;
    setMoveTimeCap(w.board.clockMs[w.board.engineColor]);
    // "st": every move gets its fixed time, a depth limit or not; the cap keeps it within the clock.
    if (clockState.fixedMoveMs > 0 && gameState.analyzeMode == 0) {
        budget = clockState.fixedMoveMs;
        return;
    }
    if (searchParams.sd != 0 || gameState.analyzeMode == 1) {
        budget = NO_TIME_LIMIT_MS;
        return;
    }
    const int mine = w.board.clockMs[w.board.engineColor];
    const int theirs = w.board.clockMs[otherColor(w.board.engineColor)];
    if (gameState.crazyhouseMode == 0) {
        // Bughouse is played on the partner's tempo as much as on the clock,
        // but a team loses as soon as one clock runs out.
        const double tempo = GameBoard.ply < 5 ? 350 + drawRandom() % 300 : 700 + drawRandom() % 600;
        budget = bughouseBudgetMs(tempo, mine, theirs, clockState.incrementMs);
        return;
    }
    int ms = mine / 80;
    if (mine <= 20000) ms = mine / 50;
    if (mine <= 4000) ms = 100;
    if (mine <= 800) ms = 20;
    budget = ms;
    if (mine < theirs) budget = budget * 0.5;
}

int timeIsUp(const Board& board) {
    if (nowMilliseconds() - board.moveStartTime >= searchControl.moveTimeBudget) return 1;
    return moveTimeCapReached() ? 1 : 0;
}

int searchFirstRootMove(Move move, int rootDepth, int previousScore) {
    return searchFirstRootMove(mainWorker, move, rootDepth, previousScore);
}

int searchFirstRootMove(SearchWorker& w, Move move, int rootDepth, int previousScore) {
    Board& b = w.board;
    const int p = previousScore;
    make(b, move);
    const int learned = probeLearn(b);
    searchControl.moveTimeBudget -= 4 * learned;
    int r = search(w, learned - p - 1, learned - p, rootDepth - 4, 1, 0);
    const int score = learned - r;
    unmake(b);
    if (searchControl.stopSearch) return 0;

    // Re-search in the direction the null window pointed.
    make(b, move);
    if (score >= p + 1)
        r = search(-INFINITE_SCORE, learned - score, rootDepth - 4, 1, 0);
    else
        r = search(w, learned - score, INFINITE_SCORE, rootDepth - 4, 1, 0);
    unmake(b);
    return searchControl.stopSearch ? 0 : learned - r;
}

int searchOtherRootMove(Move move, int rootDepth, int bestScore) {
    return searchOtherRootMove(mainWorker, move, rootDepth, bestScore);
}

int searchOtherRootMove(SearchWorker& w, Move move, int rootDepth, int bestScore) {
    Board& b = w.board;
    make(b, move);
    const int learned = probeLearn(b);
    searchControl.moveTimeBudget -= 4 * learned;
    // Captures are never reduced: createsThreat holds for every capture.
    const int d = rootDepth - 4 - quietReduction(b, move);
    int r = search(w, learned - bestScore - 1, learned - bestScore, d, 1, 0);
    const int score = learned - r;
    unmake(b);
    if (searchControl.stopSearch) return 0;
    if (score < bestScore + 1) return score;

    make(b, move);
    r = search(-INFINITE_SCORE, learned - score, d, 1, 0);
    unmake(b);
    return searchControl.stopSearch ? 0 : learned - r;
}

void printThinking(int score) { printThinking(mainWorker, score); }

void printThinking(SearchWorker& w, int score) {
    if (interfaceOptions.uci) {
        w.root.reportedIteration = w.state.iteration;
        sendUciInfo(w, score, w.state.iteration);
        return;
    }
    Board& b = w.board;
    const int now = nowMs();
    const int elapsed = now - w.root.lastThinkingTime;
    const int cs = elapsed / 10;
    if (cs <= 1 && gameState.analyzeMode == 0) return;

    char variation[512] = "";
    std::size_t used = 0;
    int made = 0;
    const Move* pv = w.stacks.pvTable[0];
    for (int i = 0; i < w.stacks.pvLength[0]; ++i) {
        make(b, pv[i]);
        ++made;
        char moveText[MOVE_TEXT_SIZE];
        moveToText(pv[i], moveText);
        used += std::snprintf(variation + used, sizeof variation - used, "%s ", moveText);
        if (made == PV_MOVES_SHOWN) {
            used += std::snprintf(variation + used, sizeof variation - used, " ..");
            break;
        }
    }

    if (gameState.crazyhouseMode == 1 && searchControl.stopSearch == 1) {
        sendFinalMessage(w, score, variation);
    } else {
        for (int i = made; i < PV_MOVES_SHOWN; ++i)
            used += std::snprintf(variation + used, sizeof variation - used, "     ");
        sendThinking("%3d  %6d  %5d %8" PRIu64 " ", w.state.iteration, score, cs, w.counters.nodeCount);
        outputThinking(variation);
        outputThinking(gameState.analyzeMode == 1 && elapsed < 200 ? "\r" : "\n");
    }

    for (int i = 0; i < made; ++i) unmake(b);
    w.root.lastThinkingTime = w.root.lastReportTime = now;
}

void reportAnalysis() {
    SearchWorker& w = mainWorker;
    const int now = nowMs();
    if (now - w.root.lastReportTime <= 4000) return;
    if (w.root.lastReportTime - w.root.searchStartTime <= 200) return;
    const Move current = w.stacks.moveStack[0][w.state.rootMoveIndex];
    if (isMove(current)) {
        char moveText[MOVE_TEXT_SIZE];
        moveToText(current, moveText);
        if (!interfaceOptions.wholeLines)
            sendThinking("             %5d %8" PRIu64 "  searching: %s ..   ( HT: %2d percent )\r",
                         (now - w.root.lastThinkingTime) / 10, w.counters.nodeCount, moveText,
                         hashFillPercent(w));
    }
    w.root.lastReportTime = now;
}

void rootSearch(int maxIterations, Move& outMove, SearchResult& result) {
    rootSearch(mainWorker, maxIterations, outMove, result);
}

void rootSearch(SearchWorker& w, int maxIterations, Move& outMove, SearchResult& result) {
    Board& b = w.board;
    SearchState& s = w.state;
    int* scores = w.root.scores;

    int bestFirstScore = -INFINITE_SCORE;
    Move bestFirstMove = MOVE_END;
    // Moves of a stopped first iteration that were never searched sort last.
    for (int& score : w.root.scores) score = -INFINITE_SCORE;
    const int n = openRootSearch(w, outMove, result);
    if (n < 0) return;
    Move* list = w.stacks.moveStack[0];
    // A search stopped before its first move had a score still has a move to play.
    outMove = list[0];

    int startIteration = 1;
    bool skipFirst = false;
    if (const HashEntry* entry = probeHash(b)) {
        ++w.counters.hashHits;
        const Move hashMove = entry->move;
        if (std::abs(entry->score) >= DECISIVE_SCORE) {
            // A mate score is kept as exact even when the node only failed high
            // or low on it, and at a depth that would skip every iteration: its
            // move mates, but perhaps not soonest, and played unsearched it can
            // walk a cycle of checks for ever. The mate is searched again, its
            // move first, and the root's own claim makes way for the repetition
            // score below, so a line back to this position is no proof of mate.
            result.score = entry->score;
            for (int i = 0; i < n; ++i)
                if (list[i] == hashMove) std::swap(list[0], list[i]);
            outMove = list[0];
            forgetHash(b);
        } else if (entry->bound() == BOUND_EXACT && isMove(hashMove) && inRootList(list, n, hashMove)) {
            outMove = hashMove;
            result.score = entry->score;
            w.stacks.pvLength[0] = w.stacks.pvLength[1] = 0;
            for (int i = 0; i < n; ++i)
                if (list[i] == hashMove) std::swap(list[0], list[i]);
            startIteration = entry->depth / 4 + 1;
            skipFirst = true;
            bestFirstMove = hashMove;
            char moveText[MOVE_TEXT_SIZE];
            moveToText(hashMove, moveText);
            sendThinking("%3d  %6d      0%8d  ", startIteration, result.score, 0);
            outputThinking(moveText);
            outputThinking(" <already searched>\n");
        } else {
            result.score = entry->score;
        }
    }

    // A return to the root inside the tree is a repetition: the engine scores
    // it by the rating difference, as a loss when it is the stronger side.
    if (gameState.analyzeMode == 0) w.counters.hashFill += storeHash(b, 32, MOVE_END, -gameState.ratingDiff, -INFINITE_SCORE, INFINITE_SCORE);
    allocateTime();

    for (s.iteration = startIteration; s.iteration < maxIterations || partnerState.sitting == 1;) {
        s.rootMoveIndex = 0;
        if (gameState.crazyhouseMode == 1 && result.score <= -10000 && s.iteration > 5)
            searchControl.moveTimeBudget *= 2;
        // Iteration 1 always completes, and a sitting engine ignores its clock.
        // The depth limit waits for iteration 1 too: a limit of 1 or less would
        // otherwise end the search with no move at all, again at every pass.
        if (s.iteration >= 2 && (timeIsUp(GameBoard) || (searchParams.sd != 0 && s.iteration >= searchParams.sd))) {
            // Sitting ends when the engine's own clock is down to its floor.
            if (partnerState.sitting == 1 && waitingMustEnd()) endSittingForTheClock();
            if (partnerState.sitting == 0) {
                searchControl.stopSearch = 1;
                break;
            }
        }
        const int rootDepth = rootDepthOf(s.iteration);

        int score;
        if (skipFirst) {
            skipFirst = false;
            score = result.score;
        } else {
            score = searchFirstRootMove(w, list[0], rootDepth, result.score);
        }
        if (searchControl.stopSearch) break;

        result.score = score;
        outMove = list[0];
        scores[0] = score;
        if (score > bestFirstScore) {
            bestFirstScore = score;
            bestFirstMove = list[0];
        }
        rootVariation(w, list[0]);
        printThinking(w, result.score);

        // The old favourite collapsed against the runner-up: take more time if the clock allows.
        if (gameState.crazyhouseMode == 1 && score + 80 < scores[1] && s.iteration > 3)
            if (GameBoard.clockMs[b.sideToMove] > 4 * searchControl.moveTimeBudget)
                searchControl.moveTimeBudget *= 2;

        for (int i = 1; i < n; ++i) {
            s.rootMoveIndex = i;
            const int other = searchOtherRootMove(w, list[i], rootDepth, result.score);
            if (searchControl.stopSearch) break;
            scores[i] = other;
            if (other > result.score) {
                result.score = other;
                outMove = list[i];
                rootVariation(w, list[i]);
                printThinking(w, result.score);
            }
        }

        sortByScoreDescending(list, w.root.scores, n);
        if (!searchControl.stopSearch) w.root.completedIterations = s.iteration;

        // A mate either way, or every move but one mated within two moves,
        // needs no deeper look.
        if ((result.score > DECISIVE_SCORE || result.score < -DECISIVE_SCORE || scores[1] < -29970) &&
            gameState.analyzeMode == 0 && (partnerState.sitting == 0 || searchControl.ponderingNow == 1))
            searchControl.stopSearch = 1;
        if (searchControl.stopSearch) break;
        ++s.iteration;
    }

    // Facing a heavy loss, trust the move that looked best as a first choice.
    if (result.score <= -10000 && isMove(bestFirstMove) && gameState.analyzeMode == 0) outMove = bestFirstMove;
    if (isMove(outMove)) noteRootChoice(w, outMove);

    closeRootSearch(w, outMove, result.score, s.iteration >= 32);
}

}  // namespace vantrel
