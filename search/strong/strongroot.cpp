#include "search/strong/strongroot.h"

#include <algorithm>
#include <cstdio>

#include "board/attacks.h"
#include "board/clock.h"
#include "board/movesort.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/idle.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/strong/pieceneeds.h"
#include "search/strong/sentpieces.h"
#include "search/strong/strongnet.h"
#include "search/strong/strongsearch.h"
#include "search/strong/strongtune.h"
#include "search/threads.h"
#include "search/timecap.h"
#include "search/ucireport.h"
#include "search/worker.h"

namespace vantrel::strong {

namespace {

double turnElapsed() { return nowMilliseconds() - GameBoard.moveStartTime; }

// One root move: the learned correction shifts its score and the child's window.
int searchRootMove(SearchWorker& w, Move m, int alpha, int beta, int depth, bool first) {
    Board& b = w.board;
    netAtRoot(w);
    netBeforeMove(w, m, 0);
    sentBeforeMove(w, m, 0);
    make(b, m);
    const int learned = probeLearn(b);
    const bool givesCheck = inCheck(b, b.sideToMove) != 0;
    const int newDepth = depth - 1 + (givesCheck ? 1 : 0);
    int score;
    if (first) {
        score = learned - strongSearch(w, learned - beta, learned - alpha, newDepth, 1, true);
    } else {
        score = learned - strongSearch(w, learned - alpha - 1, learned - alpha, newDepth, 1, true);
        if (score > alpha && score < beta && !w.stopped())
            score = learned - strongSearch(w, learned - beta, learned - alpha, newDepth, 1, true);
    }
    unmake(b);
    return score;
}

// A mate either way needs no deeper look once the depth covers it.
bool mateSettled(int score, int depth) {
    if (score > -DECISIVE_SCORE && score < DECISIVE_SCORE) return false;
    if (score == BLOCKABLE_MATE_SCORE) return false;
    const int moves = (MATE_SCORE - std::abs(score)) / 10;
    return depth >= 2 * moves + 2;
}

bool sittingAndRunning() { return partnerState.sitting == 1 && searchControl.stopSearch == 0; }

// The root list of one search and each move's score, kept in list order.
struct RootMoves {
    Move* list;
    int* scores;
    int n;
};

// What only the main worker does with an iteration: report each new best
// move and give a falling score more of the clock.
struct RootReport {
    Move& outMove;
    SearchResult& result;
    double& softMs;
    double hardMs;
};

// One iteration at depth with an aspiration window around the last score,
// widened on each failure. False when the search was stopped in it.
bool searchIteration(SearchWorker& w, RootMoves root, int depth, int previousScore, int& bestScore, Move& bestMove,
                     RootReport* report) {
    Move* list = root.list;
    int* scores = root.scores;
    const int n = root.n;
    int delta = ASPIRATION_WINDOW;
    int alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
    if (depth >= 4 && std::abs(previousScore) < DECISIVE_SCORE) {
        alpha = std::max(previousScore - delta, -INFINITE_SCORE);
        beta = std::min(previousScore + delta, INFINITE_SCORE);
    }
    for (;;) {
        bestScore = -INFINITE_SCORE;
        int a = alpha;
        for (int i = 0; i < n; ++i) {
            w.state.rootMoveIndex = i;
            if (report && interfaceOptions.uci) sendUciCurrentMove(w, list[i], i + 1, depth);
            const int score = searchRootMove(w, list[i], a, beta, depth, i == 0);
            if (w.stopped()) break;
            scores[i] = score;
            if (score > bestScore) {
                bestScore = score;
                if (score > a) {
                    bestMove = list[i];
                    rootVariation(w, list[i]);
                    a = score;
                    // A new best move is a result the engine may play, also one failing high.
                    if (report) {
                        report->outMove = list[i];
                        report->result.score = score;
                        printThinking(w, score);
                    }
                }
            }
            if (score >= beta) break;
        }
        if (w.stopped()) return false;
        if (bestScore <= alpha && alpha > -INFINITE_SCORE) {
            alpha = std::max(bestScore - delta, -INFINITE_SCORE);
            // The score dropped: this move deserves more of the clock.
            if (report) report->softMs = std::min(report->hardMs, report->softMs * 1.5);
        } else if (bestScore >= beta && beta < INFINITE_SCORE) {
            beta = std::min(bestScore + delta, INFINITE_SCORE);
            // Keep the failing-high move first for the re-search.
            for (int i = 0; i < n; ++i)
                if (list[i] == bestMove) {
                    std::swap(list[0], list[i]);
                    std::swap(scores[0], scores[i]);
                }
        } else {
            return true;
        }
        delta *= 2;
        if (delta > 1000) alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
    }
}

// Helpers spread over the depths so that they do not all repeat the main
// thread's tree: helper i skips depths in a pattern of its own, searching
// runs of skipSize depths and leaving out the next runs.
bool helperSkipsDepth(int id, int depth) {
    static constexpr int SKIP_SIZE[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    static constexpr int SKIP_PHASE[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    const int i = (id - 1) % 20;
    return ((depth + SKIP_PHASE[i]) / SKIP_SIZE[i]) % 2 == 1;
}

// Root moves in the order of their scores; the best stays first.
void sortRootMoves(RootMoves root, Move bestMove) {
    sortByScoreDescending(root.list, root.scores, root.n);
    for (int i = 0; i < root.n; ++i)
        if (root.list[i] == bestMove && i != 0) {
            std::swap(root.list[0], root.list[i]);
            std::swap(root.scores[0], root.scores[i]);
        }
}

// The table's move for the root goes first: only a move of the root list,
// whatever a racing store left.
void tableMoveFirst(SearchWorker& w, RootMoves root) {
    if (HashEntry entry; probeHashShared(w.board, entry)) {
        ++w.counters.hashHits;
        for (int i = 0; i < root.n; ++i)
            if (root.list[i] == entry.move) std::swap(root.list[0], root.list[i]);
    }
}

}  // namespace

StrongTime allotStrongTime() {
    StrongTime t;
    const int mine = SearchBoard.clockMs[SearchBoard.engineColor];
    // "st": the fixed time of a move is all it gets, within the clock's cap.
    if (clockState.fixedMoveMs > 0 && gameState.analyzeMode == 0) {
        setMoveTimeCap(mine);
        t.softMs = t.hardMs = std::min(double(clockState.fixedMoveMs), clockState.moveTimeCap);
        return t;
    }
    if (searchParams.sd != 0 || gameState.analyzeMode == 1) {
        setMoveTimeCap(mine);
        t.softMs = t.hardMs = NO_TIME_LIMIT_MS;
        return t;
    }
    if (gameState.crazyhouseMode == 0) {
        // Bughouse is played on the partner's tempo: the budget is the classic
        // one, and all of it goes to the search (half of it lost 9 of 20
        // games against a pair of sjeng, the whole of it 4 of 20). Against a
        // pair of fairy-stockfish at 1:00 the whole of it scored 5-0-35 in 40
        // games; half of it 1-0-22 in 23 (stopped), twice it within the
        // clock's cap 2-0-38 in 40, four of our engine's losses on time.
        // With the pieces sent counted (sentpieces.h), 0.7 of it scored
        // 61-0-99 in 160 games (38.1% +- 7.5, four losses on time ours), the
        // whole of it 53-0-107 (33.1% +- 7.3, five): not shown, so the whole
        // budget stays.
        allocateTime();
        t.hardMs = searchControl.moveTimeBudget;
        t.softMs = t.hardMs;
        return t;
    }
    setMoveTimeCap(mine);
    const double usable = std::max(0.0, double(mine) - CLOCK_RESERVE_MS);
    // A clock filled up again within fewer moves may be spent faster.
    const int movesToGo = clockState.movesToGo > 0 ? std::min(clockState.movesToGo, MOVES_TO_GO) : MOVES_TO_GO;
    t.softMs = usable / movesToGo + INCREMENT_USED * clockState.incrementMs;
    // The cap of the engine's own clock bounds every extension of the budget.
    t.hardMs = std::min(t.softMs * HARD_LIMIT_FACTOR, clockState.moveTimeCap);
    t.softMs = std::min(t.softMs, t.hardMs);
    return t;
}

void startStrongGame() {
    clearStrongHistory();
    clearHelperHistories();
}

// The helpers start inside: a net chosen or loaded since the last search comes in before.
void strongRootSearch(Move& outMove, SearchResult& result) {
    takeNetworkRequest();
    strongRootSearch(mainWorker, outMove, result);
}

void strongRootSearch(SearchWorker& w, Move& outMove, SearchResult& result) {
    SearchState& s = w.state;
    int* scores = w.root.scores;

    const int n = openRootSearch(w, outMove, result);
    if (n < 0) return;
    Move* list = w.stacks.moveStack[0];
    for (int i = 0; i < n; ++i) scores[i] = -INFINITE_SCORE;

    tableMoveFirst(w, {list, scores, n});

    const StrongTime budget = allotStrongTime();
    searchControl.moveTimeBudget = budget.hardMs;
    double softMs = budget.softMs;
    sentWorthAtRoot(w);
    prepareStrongRoot(w);
    outMove = list[0];
    startHelpers(w, helperSearch);

    int previousScore = 0;
    Move previousBest = MOVE_END;
    // How often the best move changed lately: each iteration halves it.
    double bestMoveChanges = 0;
    bool finished = true;
    for (int depth = 1;; ++depth) {
        if (depth > MAX_DEPTH) {
            // A sitting engine keeps its search until the partner's news stops it.
            if (partnerState.sitting == 1 && searchControl.ponderingNow == 0) idleWhile(sittingAndRunning);
            break;
        }
        if (searchParams.sd != 0 && depth > std::max(1, searchParams.sd)) break;
        if (depth > 1 && partnerState.sitting == 0 && turnElapsed() >= softMs * 0.6) break;
        s.iteration = depth;
        w.strong.rootDepth = depth;
        s.rootMoveIndex = 0;

        int bestScore = -INFINITE_SCORE;
        Move bestMove = MOVE_END;
        const double softBefore = softMs;
        RootReport report{outMove, result, softMs, budget.hardMs};
        if (!searchIteration(w, {list, scores, n}, depth, previousScore, bestScore, bestMove, &report)) {
            finished = false;
            break;
        }

        outMove = bestMove;
        result.score = bestScore;
        w.root.completedIterations = depth;
        sortRootMoves({list, scores, n}, bestMove);

        // A changed mind or a falling score earns time; a settled one saves it.
        // The budget is worked out afresh each iteration rather than grown by
        // each change, so that an unsettled opening move cannot take the
        // whole hard limit. Against growing it by 1.4 and 1.3 at each change,
        // self-play at 10 s: 238-7-155 in 400 games, 60.4% +- 4.7 (+73 Elo,
        // 95%: +39 to +108).
        bestMoveChanges /= 2;
        if (depth >= 4 && isMove(previousBest) && bestMove != previousBest) bestMoveChanges += 1;
        // A fixed time ("st", movetime) and bughouse's partner tempo set no
        // soft budget below the hard one: theirs stays as given.
        if (depth >= 5 && budget.softMs < budget.hardMs) {
            const double falling = bestScore < previousScore - 40 ? 1.3 : 1.0;
            const double failedLow = softMs > softBefore ? 1.5 : 1.0;  // the iteration's window failed low
            softMs = std::min(budget.hardMs, budget.softMs * (0.8 + 0.7 * bestMoveChanges) * falling * failedLow);
        }
        previousBest = bestMove;
        previousScore = bestScore;

        if (mateSettled(bestScore, depth) && gameState.analyzeMode == 0 &&
            (partnerState.sitting == 0 || searchControl.ponderingNow == 1))
            break;
        if (partnerState.sitting == 0 && turnElapsed() >= softMs) break;
    }

    s.iteration = std::max(1, s.iteration);
    if (isMove(outMove)) noteRootChoice(w, outMove);
    searchControl.stopSearch = 1;
    // No helper searches on once the move or the analysis's end goes out.
    stopHelpers(w);
    closeRootSearch(w, outMove, result.score, finished);
}

void strongPonder() {
    takeNetworkRequest();
    strongPonder(mainWorker);
}

void strongPonder(SearchWorker& w) {
    Board& b = w.board;
    searchControl.moveTimeBudget = NO_TIME_LIMIT_MS;
    sentWorthAtRoot(w);
    prepareStrongRoot(w);
    Move* list = w.stacks.moveStack[0];
    int* scores = w.root.scores;
    const int n = legalMoves(b, list);
    for (int i = 0; i < n; ++i) scores[i] = -INFINITE_SCORE;
    startHelpers(w, helperSearch);
    for (int depth = 1; depth <= MAX_DEPTH && searchControl.stopSearch == 0; ++depth) {
        w.state.iteration = depth;
        w.strong.rootDepth = depth;
        // The same pondering line as the classic search, from the sixth iteration on.
        if (depth > 5 && n > 0) sendPonderingLine(list[0], scores[0], depth, depth);
        for (int i = 0; i < n && searchControl.stopSearch == 0; ++i) {
            const int score = searchRootMove(w, list[i], -INFINITE_SCORE, INFINITE_SCORE, depth, true);
            if (searchControl.stopSearch == 0) scores[i] = score;
        }
        if (searchControl.stopSearch == 0) sortByScoreDescending(list, scores, n);
    }
    stopHelpers(w);
}

void helperSearch(SearchWorker& w) {
    Board& b = w.board;
    b.inCheckAt[b.ply] = 0;
    Move* list = w.stacks.moveStack[0];
    int* scores = w.root.scores;
    const int n = legalMoves(b, list, w.history);
    if (n == 0) return;
    for (int i = 0; i < n; ++i) scores[i] = -INFINITE_SCORE;
    tableMoveFirst(w, {list, scores, n});
    prepareStrongRoot(w);
    int previousScore = 0;
    for (int depth = 1; depth <= MAX_DEPTH && !w.stopped(); ++depth) {
        if (helperSkipsDepth(w.id, depth)) continue;
        w.state.iteration = depth;
        w.strong.rootDepth = depth;
        int bestScore = -INFINITE_SCORE;
        Move bestMove = MOVE_END;
        if (!searchIteration(w, {list, scores, n}, depth, previousScore, bestScore, bestMove, nullptr)) break;
        previousScore = bestScore;
        sortRootMoves({list, scores, n}, bestMove);
    }
}

}  // namespace vantrel::strong
