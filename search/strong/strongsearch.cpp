#include "search/strong/strongsearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/attacks.h"
#include "board/givescheck.h"
#include "board/legality.h"
#include "board/movegen.h"
#include "board/scorescan.h"
#include "position/exchange.h"
#include "position/makeunmake.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/movecheck.h"
#include "search/search.h"
#include "search/strong/sentpieces.h"
#include "search/strong/strongeval.h"
#include "search/strong/strongnet.h"
#include "search/strong/strongtune.h"
#include "search/threads.h"
#include "search/worker.h"

namespace vantrel::strong {


namespace {

// Reductions by depth and move number, built once at start-up.
struct LmrTable {
    int r[64][64];
    LmrTable() {
        for (int m = 0; m < 64; ++m) r[0][m] = r[m][0] = 0;
        for (int d = 1; d < 64; ++d)
            for (int m = 1; m < 64; ++m) r[d][m] = int(std::log(double(d)) * std::log(double(m)) / LMR_DIVISOR);
    }
};
const LmrTable lmrTable;

constexpr int REPETITION_LOOKBACK = 40;  // plies of the game searched for a repetition
// Nodes at this height return the static evaluation, which keeps accesses to height + 1 inside the
// arrays.
constexpr int HEIGHT_LIMIT = MAX_HEIGHT - 4;

// Must see the board before the move is made. En passant lands on an empty square and needs the
// second test; a pawn dropped on that square takes nothing.
bool isCapture(const Board& b, Move m) {
    if (b.pieceOn[moveTo(m)] != 0) return true;
    return movePiece(m) == PAWN && !isDrop(m) && moveTo(m) == b.epSquare;
}
// A promotion is not quiet even when it takes nothing, so late-move pruning and reductions leave
// it alone.
bool isQuiet(const Board& b, Move m) { return !isCapture(b, m) && movePromotion(m) == 0; }

int& historyOf(StrongHistory& sh, Color c, Move m) { return sh.history[c][movePiece(m)][moveTo(m)][isDrop(m) ? 1 : 0]; }
int& captureHistoryOf(StrongHistory& sh, const Board& b, Move m) {
    const int victim = b.pieceOn[moveTo(m)] != 0 ? b.pieceOn[moveTo(m)] : PAWN;
    return sh.captureHistory[b.sideToMove][movePiece(m)][moveTo(m)][victim];
}

// Both kinds of entry saturate at HISTORY_LIMIT, within a 16-bit entry's range.
template <typename T>
void addBonus(T& h, int bonus) {
    h = T(h + bonus - h * std::abs(bonus) / HISTORY_LIMIT);
}
static_assert(HISTORY_LIMIT < 32768);

std::int16_t& continuationOf(ContinuationRow& row, Move m) { return row[movePiece(m)][moveTo(m)][isDrop(m) ? 1 : 0]; }

// The continuation row chosen by the move `back` plies before the node at height.
ContinuationRow& continuationRow(SearchWorker& w, int height, int back) {
    const Board& b = w.board;
    const int ledTo = height + 1 - back;  // height of the node the earlier move led to
    if (b.ply - back < 1 || (ledTo >= 0 && w.strong.nullLedTo[ledTo])) return w.strongHistory.continuation[0][0];
    const Move m = b.moveHistory[b.ply - back];
    const int mover = back % 2 == 1 ? otherColor(b.sideToMove) : b.sideToMove;
    return w.strongHistory.continuation[mover * 7 + movePiece(m)][moveTo(m)];
}

// What the ordering knows of a quiet move at a node: its history and how it
// answered the moves one and two plies before.
struct QuietStats {
    StrongHistory& sh;
    Color side;
    ContinuationRow& before1;
    ContinuationRow& before2;

    QuietStats(SearchWorker& w, int height)
        : sh(w.strongHistory), side(w.board.sideToMove), before1(continuationRow(w, height, 1)),
          before2(continuationRow(w, height, 2)) {}

    int score(Move m) const {
        return historyOf(sh, side, m) + continuationOf(before1, m) + continuationOf(before2, m);
    }
    void add(Move m, int bonus) const {
        addBonus(historyOf(sh, side, m), bonus);
        addBonus(continuationOf(before1, m), bonus);
        addBonus(continuationOf(before2, m), bonus);
    }
};

// Score of a mate found at a node: the classic's convention, so that scores
// from either style mean the same to the table and to the partner logic.
int matedScore(const Board& b, bool inCheckNow) {
    if (inCheckNow) {
        if (gameState.crazyhouseMode == 1 || checkIsUnblockable(b)) return matedHoldingsBonus(b) - MATE_SCORE;
        return BLOCKABLE_MATE_SCORE;
    }
    // Stalemate draws a crazyhouse game; in bughouse pieces may still come.
    return gameState.crazyhouseMode == 1 ? 0 : BLOCKABLE_MATE_SCORE;
}

// Moves a lost score 10 towards zero at each node of the losing side, so that the shorter mate
// scores higher for the winner. The blockable mate score is a fixed marker compared by equality
// and must stay unchanged.
int adjustMate(int best) { return best <= -DECISIVE_SCORE && best != BLOCKABLE_MATE_SCORE ? best + 10 : best; }

// The best-scored move of [from, to), swapped to from.
Move pickBest(Move* list, int* scores, int from, int to) {
    const int best = firstHighest(scores, from, to);
    std::swap(list[from], list[best]);
    std::swap(scores[from], scores[best]);
    return list[from];
}

// Moves of one node in the order they are tried: the table's move, winning
// captures, killers and the counter move, quiet moves by history, losing captures.
struct MovePicker {
    enum Phase { TABLE_MOVE, CAPTURES, KILLERS, QUIETS, BAD_CAPTURES, EVASIONS, DONE };
    Board& b;
    SearchWorker& w;
    const QuietStats& stats;
    Move* list;
    int* scores;
    Move ttMove;
    Move special[3] = {MOVE_END, MOVE_END, MOVE_END};
    int phase;
    // The list holds captures in [0, captureCount) and quiet moves in [captureCount, quietEnd).
    // With evasions there is one range, [0, quietEnd).
    int captureCount = 0, quietEnd = 0, next = 0, specialIndex = 0, badIndex = 0;
    bool evasionsOnly = false;  // in check: one list of every evasion, nothing else

    MovePicker(SearchWorker& worker, const QuietStats& quietStats, int height, Move tableMove, bool evading)
        : b(worker.board), w(worker), stats(quietStats), list(worker.stacks.moveStack[height]),
          scores(worker.strong.moveScores[height]), ttMove(tableMove), phase(TABLE_MOVE) {
        if (evading) {
            int n = generateEvasionCaptures(b, list);
            n += generateEvasionBlocks(b, list + n);
            for (int i = 0; i < n; ++i) {
                const Move m = list[i];
                scores[i] = isCapture(b, m) ? 100000 + 10 * BOARD_VALUE[b.pieceOn[moveTo(m)]] - BOARD_VALUE[movePiece(m)]
                                            : stats.score(m);
            }
            quietEnd = n;
            evasionsOnly = true;
        }
        const Color c = b.sideToMove;
        special[0] = w.strongHistory.killers[height][0];
        special[1] = w.strongHistory.killers[height][1];
        const Move last = b.moveHistory[b.ply - 1];
        if (!w.strong.nullLedTo[height] && b.ply > 1 && isMove(last))
            special[2] = w.strongHistory.counterMove[c][movePiece(last)][moveTo(last)];
    }

    bool isSpecial(Move m) const { return m == special[0] || m == special[1] || m == special[2]; }

    Move nextMove() {
        for (;;) {
            switch (phase) {
            case TABLE_MOVE:
                phase = evasionsOnly ? EVASIONS : CAPTURES;
                if (isMove(ttMove)) return ttMove;
                break;
            case EVASIONS:
                while (next < quietEnd) {
                    const Move m = pickBest(list, scores, next, quietEnd);
                    ++next;
                    if (m != ttMove) return m;
                }
                phase = DONE;
                break;
            case CAPTURES:
                if (next == 0 && captureCount == 0) {
                    captureCount = generateCaptures(b, list);
                    for (int i = 0; i < captureCount; ++i) {
                        const Move m = list[i];
                        const int victim = b.pieceOn[moveTo(m)];
                        const int see = victim != 0 ? staticExchange(b, b.sideToMove, m) : 150;
                        scores[i] = see >= 0 ? 100000 + see * 8 + BOARD_VALUE[victim] : see;
                        if (see >= 0) scores[i] += captureHistoryOf(w.strongHistory, b, m) / CAPTURE_HISTORY_DIVISOR;
                        if (movePromotion(m) == QUEEN) scores[i] += 50000;
                    }
                    next = 0;
                }
                while (next < captureCount) {
                    const Move m = pickBest(list, scores, next, captureCount);
                    if (scores[next] < 0) break;  // the losing ones wait for the end
                    ++next;
                    if (m != ttMove) return m;
                }
                badIndex = next;
                phase = KILLERS;
                break;
            case KILLERS:
                while (specialIndex < 3) {
                    const Move m = special[specialIndex++];
                    if (!isMove(m) || m == ttMove) continue;
                    bool seen = false;
                    for (int k = 0; k < specialIndex - 1; ++k) seen |= special[k] == m;
                    if (seen || !isPseudoLegalMove(b, m) || !isQuiet(b, m)) continue;
                    return m;
                }
                phase = QUIETS;
                {
                    const int n = generateQuietMoves(b, list + captureCount, w.history);
                    quietEnd = captureCount + n;
                    for (int i = captureCount; i < quietEnd; ++i) scores[i] = stats.score(list[i]);
                    next = captureCount;
                }
                break;
            case QUIETS:
                while (next < quietEnd) {
                    const Move m = pickBest(list, scores, next, quietEnd);
                    ++next;
                    if (m != ttMove && !isSpecial(m)) return m;
                }
                phase = BAD_CAPTURES;
                break;
            case BAD_CAPTURES:
                while (badIndex < captureCount) {
                    const Move m = list[badIndex++];
                    if (m != ttMove) return m;
                }
                phase = DONE;
                break;
            default: return MOVE_END;
            }
        }
    }
};

bool hasPiecesBesidePawns(const Board& b, Color c) {
    // With pawns alone passing may be better than any move, which would make the null-move test
    // misleading. A piece in hand counts, since a drop can serve as a waiting move.
    const Bitboard own = b.occupied[c];
    if (own & (b.pieceBits[KNIGHT] | b.pieceBits[BISHOP] | b.pieceBits[ROOK] | b.pieceBits[QUEEN])) return true;
    return b.holdings[c][KNIGHT] + b.holdings[c][BISHOP] + b.holdings[c][ROOK] + b.holdings[c][QUEEN] > 0;
}

void updatePv(SearchStacks& st, int height, Move m) {
    Move* row = st.pvTable[height];
    const Move* below = st.pvTable[height + 1];
    const int n = std::min(st.pvLength[height + 1], MAX_HEIGHT - 2);
    row[0] = m;
    for (int i = 0; i < n; ++i) row[i + 1] = below[i];
    st.pvLength[height] = n + 1;
}

void storeResult(SearchWorker& w, int height, int depth, Move move, int score, int alpha, int beta) {
    const int sent = sentTerm(w, height);
    w.counters.hashFill += storeHash(w.board, std::clamp(depth * ONE_PLY, 0, MAX_STORED_DEPTH), move,
                                     sentIntoTable(score, sent), sentIntoTable(alpha, sent),
                                     sentIntoTable(beta, sent));
}

// Every move below the root: the net's sums and what it sends in bughouse follow it.
void beforeMove(SearchWorker& w, Move m, int height) {
    netBeforeMove(w, m, height);
    sentBeforeMove(w, m, height);
}

// Only the main worker reads input and runs commands; a helper waits while one runs.
void pollFrom(SearchWorker& w) {
    if (w.isMain()) {
        pollInputDuringSearch();
        // Input and clock are read far more often than the classic poll
        // interval: on a slow build or a loaded machine 20002 nodes can be
        // most of a short move's time, and a "stop" or "ponderhit" read late
        // is time lost from the clock (a sanitized build with the net lost
        // on time at 4 s a game).
        if ((w.counters.nodeCount & (STRONG_POLL_NODES - 1)) == 0) pollInputNow();
        return;
    }
    helperCheckpoint();
    // Now and then a helper tells the main thread how far it has got, for the
    // reports and the node limit of a running search.
    if ((w.counters.nodeCount & 1023) == 0) w.publishedNodes.store(w.counters.nodeCount, std::memory_order_relaxed);
}

// What every node does on entry: the poll, the counters, an empty variation
// and the key for the repetition test; false once the search is stopped.
bool enterNode(SearchWorker& w, int height) {
    pollFrom(w);
    ++w.counters.nodeCount;
    if (height > w.counters.selDepth) w.counters.selDepth = height;
    w.stacks.pvLength[height] = 0;
    if (w.stopped()) return false;
    w.strong.keyStack[height] = w.board.hashKey;
    return true;
}

}  // namespace

// A check is worth a ply when taking the checking piece wins the opponent
// nothing: the king alone may take it only undefended, and the cheapest other
// taker starts an exchange that must not gain. Counting attackers instead
// extended a queen dropped with check next to a pawn that takes it.
bool checkIsSafe(const Board& b, Move m) {
    const Square to = moveTo(m);
    const Color mover = otherColor(b.sideToMove), defender = b.sideToMove;
    if (b.attackCount[defender][to] == 0) return true;
    const Bitboard takers = attackersOf(b, to) & b.occupied[defender];
    if (!takers) return b.attackCount[mover][to] > 0;
    for (PieceType t : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN})
        if (const Bitboard cheapest = takers & b.pieceBits[t]) {
            const Square from = lowestSquare(cheapest);
            return staticExchange(b, defender, encodeMove(from, to, t)) <= 0;
        }
    return true;
}

void clearStrongHistory() { clearStrongHistory(strongHistory); }
void ageStrongHistory() { ageStrongHistory(strongHistory); }

void clearStrongHistory(StrongHistory& h) { std::memset(&h, 0, sizeof h); }

void ageStrongHistory(StrongHistory& sh) {
    for (auto& c : sh.history)
        for (auto& p : c)
            for (auto& s : p)
                for (int& h : s) h /= 2;
    for (auto& byTo : sh.continuation)
        for (ContinuationRow& row : byTo)
            for (auto& p : row)
                for (auto& s : p)
                    for (std::int16_t& h : s) h = std::int16_t(h / 2);
    for (auto& k : sh.killers) k[0] = k[1] = MOVE_END;
    for (auto& c : sh.captureHistory)
        for (auto& p : c)
            for (auto& t : p)
                for (int& h : t) h /= 2;
}

void prepareStrongRoot(SearchWorker& w) {
    w.strong.rootPly = w.board.ply;
    sentAtRoot(w);
    w.strong.keyStack[0] = w.board.hashKey;
    w.strong.nullLedTo[0] = w.strong.nullLedTo[1] = false;
}

bool isRepetition(const SearchWorker& w, int height) {
    const Board& b = w.board;
    const std::uint64_t* keyStack = w.strong.keyStack;
    const bool* nullLedTo = w.strong.nullLedTo;
    const int rootPly = w.strong.rootPly;
    const std::uint64_t key = b.hashKey;
    // Within the line searched, a null move breaks the chain.
    for (int h = height - 2; h >= 0; h -= 2) {
        if (nullLedTo[h + 1] || nullLedTo[h + 2]) return false;
        if (keyStack[h] == key) return true;
    }
    // Then the game's own positions before the root with the same side to move.
    const int ply = rootPly + height;
    for (int q = ply - 2; q >= 1 && ply - q <= REPETITION_LOOKBACK + height; q -= 2)
        if (q < rootPly && b.undo[q].savedHashKey == key) return true;
    return false;
}

int strongQuiesce(SearchWorker& w, int alpha, int beta, int height, int qply) {
    Board& b = w.board;
    if (!enterNode(w, height)) return 0;
    const bool evading = inCheck(b, b.sideToMove) != 0;
    if (height >= HEIGHT_LIMIT) return staticEvaluation(w, height);

    int best = -INFINITE_SCORE;
    if (!evading) {
        best = staticEvaluation(w, height);
        if (best >= beta) return best;
        if (best > alpha) alpha = best;
    }
    ++w.counters.quiesceCount;

    Move* list = w.stacks.moveStack[height];
    int* scores = w.strong.moveScores[height];
    int n;
    if (evading) {
        n = generateEvasionCaptures(b, list);
        n += generateEvasionBlocks(b, list + n);
        for (int i = 0; i < n; ++i) scores[i] = isCapture(b, list[i]) ? BOARD_VALUE[b.pieceOn[moveTo(list[i])]] : 0;
    } else {
        n = generateCaptures(b, list);
        int kept = 0;
        const int standPat = best;
        for (int i = 0; i < n; ++i) {
            const Move m = list[i];
            const int victim = b.pieceOn[moveTo(m)];
            // A captured piece leaves the board and enters the capturer's hand.
            const int gain = victim != 0 ? BOARD_VALUE[victim] + HAND_VALUE[victim] : 2 * BOARD_VALUE[PAWN];
            if (movePromotion(m) == 0 && standPat + gain + QS_DELTA_MARGIN <= alpha) continue;
            const int see = victim != 0 ? staticExchange(b, b.sideToMove, m) : 100;
            if (see < 0) continue;
            list[kept] = m;
            scores[kept++] = see * 8 + BOARD_VALUE[victim];
        }
        n = kept;
        // Checking drops and contact checks next to the king decide drop games.
        if (qply < QS_CHECK_DROP_PLIES) {
            const int checks = generateContactChecks(b, list + n);
            for (int i = n; i < n + checks; ++i) scores[i] = -1;
            n += checks;
        }
    }

    int legal = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = pickBest(list, scores, i, n);
        beforeMove(w, m, height);
        make(b, m);
        if (inCheck(b, otherColor(b.sideToMove))) {
            unmake(b);
            continue;
        }
        ++legal;
        w.strong.nullLedTo[height + 1] = false;
        const int score = -strongQuiesce(w, -beta, -alpha, height + 1, qply + 1);
        unmake(b);
        if (w.stopped()) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                alpha = score;
                updatePv(w.stacks, height, m);
            }
            if (score >= beta) break;
        }
    }
    if (evading && legal == 0) return adjustMate(matedScore(b, true));
    return adjustMate(best);
}

int strongSearch(SearchWorker& w, int alpha, int beta, int depth, int height, bool allowNull) {
    Board& b = w.board;
    if (depth <= 0) return strongQuiesce(w, alpha, beta, height, 0);
    if (!enterNode(w, height)) return 0;
    if (isRepetition(w, height)) return 0;
    if (height >= HEIGHT_LIMIT) return staticEvaluation(w, height);

    const Color stm = b.sideToMove;
    const bool pvNode = beta - alpha > 1;
    const bool evading = inCheck(b, stm) != 0;
    const int origAlpha = alpha;

    // Step 1. The table: a cutoff off the principal line, and the move to try first.
    const Move excluded = w.strong.excluded[height];
    Move ttMove = MOVE_END;
    int ttScore = 0, ttDepth = 0, ttBound = 0;
    if (HashEntry entry; probeHashShared(b, entry)) {
        ++w.counters.hashHits;
        const int score = sentFromTable(entry.score, sentTerm(w, height));
        ttScore = score;
        ttDepth = entry.depth;
        ttBound = entry.bound();
        if (!pvNode && !isMove(excluded) && entry.depth >= depth * ONE_PLY) {
            if (entry.bound() == BOUND_EXACT) return score;
            if (entry.bound() == BOUND_LOWER && score >= beta) return score;
            if (entry.bound() == BOUND_UPPER && score <= alpha) return score;
        }
        if (isMove(entry.move) && isPseudoLegalMove(b, entry.move)) ttMove = entry.move;
    }

    const int staticEval = evading ? -INFINITE_SCORE : staticEvaluation(w, height);

    if (!pvNode && !evading) {
        // Step 2. Reverse futility: far above beta with little depth left.
        if (depth <= REVERSE_FUTILITY_DEPTH && staticEval - REVERSE_FUTILITY_MARGIN * depth >= beta &&
            std::abs(beta) < DECISIVE_SCORE)
            return staticEval;
        // Step 3. Razoring: far below alpha, let the quiescence search confirm it.
        if (depth <= RAZOR_DEPTH && staticEval + RAZOR_MARGIN * depth <= alpha) {
            const int score = strongQuiesce(w, alpha, alpha + 1, height, 0);
            if (score <= alpha) return score;
        }
        // Step 4. Null move: even passing keeps the score above beta.
        if (allowNull && !isMove(excluded) && depth >= NULL_MOVE_MIN_DEPTH && staticEval >= beta &&
            hasPiecesBesidePawns(b, stm)) {
            const int r = NULL_MOVE_BASE_REDUCTION + depth / 4;
            netBeforeNullMove(w, height);
            sentBeforeNullMove(w, height);
            makeNullMove(b);
            w.strong.nullLedTo[height + 1] = true;
            const int score = -strongSearch(w, -beta, -beta + 1, depth - 1 - r, height + 1, false);
            unmakeNullMove(b);
            w.strong.nullLedTo[height + 1] = false;
            if (w.stopped()) return 0;
            if (score >= beta) return score >= DECISIVE_SCORE ? beta : score;
        }
    }

    // Step 4a. ProbCut: a good capture that holds a margin above beta in a
    // shallow search would hold beta in the full one.
    if (!pvNode && !evading && !isMove(excluded) && depth >= PROBCUT_DEPTH && std::abs(beta) < DECISIVE_SCORE) {
        const int probBeta = beta + PROBCUT_MARGIN;
        const bool tableDoubts = ttDepth >= (depth - 3) * ONE_PLY && ttDepth <= MAX_STORED_DEPTH &&
                                 ttBound != BOUND_LOWER && ttScore < probBeta;
        if (!tableDoubts) {
            Move* list = w.stacks.moveStack[height];
            int* scores = w.strong.moveScores[height];
            int n = 0;
            const int captures = generateCaptures(b, list);
            for (int i = 0; i < captures; ++i) {
                const Move m = list[i];
                const int victim = b.pieceOn[moveTo(m)];
                const int see = victim != 0 ? staticExchange(b, stm, m) : 100;
                if (staticEval + see < probBeta) continue;
                list[n] = m;
                scores[n++] = see * 8 + BOARD_VALUE[victim];
            }
            for (int i = 0; i < n; ++i) {
                const Move m = pickBest(list, scores, i, n);
                beforeMove(w, m, height);
                make(b, m);
                if (inCheck(b, stm)) {
                    unmake(b);
                    continue;
                }
                w.strong.nullLedTo[height + 1] = false;
                int score = -strongQuiesce(w, -probBeta, -probBeta + 1, height + 1, 0);
                if (score >= probBeta)
                    score = -strongSearch(w, -probBeta, -probBeta + 1, depth - 4, height + 1, true);
                unmake(b);
                if (w.stopped()) return 0;
                if (score >= probBeta) {
                    storeResult(w, height, depth - 3, m, score, probBeta - 1, probBeta);
                    return score;
                }
            }
        }
    }

    // Step 4b. Singular test: when every other move falls well short of the
    // table's score, the table's move alone holds the node and gets a ply
    // more; when another also reaches beyond beta, the node is cut.
    int singularExtension = 0;
    if (depth >= SINGULAR_DEPTH && isMove(ttMove) && !isMove(excluded) && !evading && height > 0 &&
        ttBound != BOUND_UPPER && ttDepth >= (depth - 3) * ONE_PLY && ttDepth <= MAX_STORED_DEPTH &&
        std::abs(ttScore) < DECISIVE_SCORE) {
        const int singularBeta = ttScore - SINGULAR_MARGIN * depth;
        w.strong.excluded[height] = ttMove;
        const int score = strongSearch(w, singularBeta - 1, singularBeta, (depth - 1) / 2, height, false);
        w.strong.excluded[height] = MOVE_END;
        // Its line is no line of this node's.
        w.stacks.pvLength[height] = 0;
        if (w.stopped()) return 0;
        if (score < singularBeta) singularExtension = 1;
        else if (singularBeta >= beta) return singularBeta;
    }

    // Step 5. The moves.
    const QuietStats stats(w, height);
    MovePicker picker(w, stats, height, ttMove, evading);
    int best = -INFINITE_SCORE;
    Move bestMove = MOVE_END;
    int legal = 0, quietsTried = 0;
    bool pruned = false;
    Move quietsSearched[64];
    int quietCount = 0;
    Move capturesSearched[32];
    int captureCount = 0;
    // Found at the first move step 6 might prune, so that it can decide
    // legality and check without making the move.
    KingSafety safety;
    CheckSquares checkSquares;
    bool judgeReady = false;

    for (Move m = picker.nextMove(); isMove(m); m = picker.nextMove()) {
        if (m == excluded) continue;
        const bool quiet = isQuiet(b, m);
        const bool special = m == ttMove || picker.isSpecial(m);
        // Step 6. Pruning of quiet moves late in the list, once a move stands,
        // unless they check: late-move pruning by count, futility by the
        // static evaluation.
        const bool prunable = !pvNode && !evading && quiet && best > -DECISIVE_SCORE &&
                              ((depth <= LMP_DEPTH && quietsTried >= LMP_BASE + depth * depth) ||
                               (depth <= FUTILITY_DEPTH && staticEval + FUTILITY_MARGIN * depth <= alpha && !special));
        if (prunable) {
            if (!judgeReady) {
                safety = kingSafetyOf(b);
                checkSquares = checkSquaresOf(b);
                judgeReady = true;
            }
            // Decided before make where the tests can tell.
            const Verdict legality = judgeMove(b, safety, m);
            if (legality == Verdict::ILLEGAL) continue;
            if (legality == Verdict::LEGAL && judgeCheck(b, checkSquares, m) == CheckVerdict::NO_CHECK) {
                ++legal;
                pruned = true;
                continue;
            }
        }
        beforeMove(w, m, height);
        make(b, m);
        if (inCheck(b, stm)) {
            unmake(b);
            continue;
        }
        ++legal;
        const bool givesCheck = inCheck(b, b.sideToMove) != 0;

        // Step 6 for the moves the tests left to make.
        if (prunable && !givesCheck) {
            unmake(b);
            pruned = true;
            continue;
        }
        if (quiet) ++quietsTried;

        // Step 7. Extensions: a check that loses nothing, drops included; none
        // once a mate score has settled the window, where runs of checking
        // drops would only blow the tree up around a result already known.
        const bool mateSettledWindow = alpha >= DECISIVE_SCORE || beta <= -DECISIVE_SCORE;
        int newDepth = depth - 1;
        if (givesCheck && !mateSettledWindow && height < 2 * w.strong.rootDepth && checkIsSafe(b, m)) ++newDepth;
        else if (m == ttMove && singularExtension && height < 2 * w.strong.rootDepth) ++newDepth;

        // Step 8. Late-move reductions for quiet moves, then the null-window probe.
        w.strong.nullLedTo[height + 1] = false;
        int score;
        if (legal == 1) {
            score = -strongSearch(w, -beta, -alpha, newDepth, height + 1, true);
        } else {
            int r = 0;
            // A check is reduced too once it comes this late outside the principal line:
            // with a full hand nearly every node has many checking drops.
            const bool reducible = !givesCheck || (!pvNode && legal > LATE_CHECK_MOVES);
            if (depth >= LMR_MIN_DEPTH && legal > LMR_MIN_MOVES && quiet && reducible && !evading && !special) {
                r = lmrTable.r[std::min(depth, 63)][std::min(legal, 63)];
                if (pvNode) --r;
                r -= stats.score(m) / LMR_HISTORY_DIVISOR;
                r = std::clamp(r, 0, newDepth - 1);
            }
            score = -strongSearch(w, -alpha - 1, -alpha, newDepth - r, height + 1, true);
            if (score > alpha && r > 0) score = -strongSearch(w, -alpha - 1, -alpha, newDepth, height + 1, true);
            if (score > alpha && score < beta && pvNode)
                score = -strongSearch(w, -beta, -alpha, newDepth, height + 1, true);
        }
        unmake(b);
        if (w.stopped()) return 0;
        if (quiet && quietCount < 64) quietsSearched[quietCount++] = m;
        const bool capture = !quiet && isCapture(b, m);
        if (capture && captureCount < 32) capturesSearched[captureCount++] = m;

        if (score > best) {
            best = score;
            bestMove = m;
            if (score > alpha) {
                alpha = score;
                updatePv(w.stacks, height, m);
            }
        }
        if (best >= beta) {
            // Step 9. A refutation teaches the ordering.
            const int bonus = std::min(depth * depth * 16, 4000);
            if (capture) addBonus(captureHistoryOf(w.strongHistory, b, m), bonus);
            for (int i = 0; i < captureCount - (capture ? 1 : 0); ++i)
                addBonus(captureHistoryOf(w.strongHistory, b, capturesSearched[i]), -bonus);
            if (quiet) {
                stats.add(m, bonus);
                for (int i = 0; i < quietCount - 1; ++i) stats.add(quietsSearched[i], -bonus);
                Move* k = w.strongHistory.killers[height];
                if (k[0] != m) {
                    k[1] = k[0];
                    k[0] = m;
                }
                const Move last = b.moveHistory[b.ply - 1];
                if (!w.strong.nullLedTo[height] && b.ply > 1 && isMove(last))
                    w.strongHistory.counterMove[stm][movePiece(last)][moveTo(last)] = m;
            }
            break;
        }
    }

    // Step 10. No move stood: mate, stalemate, or only pruned moves.
    // With the table's move left out, no move may stand for a mate.
    if (legal == 0) best = isMove(excluded) ? alpha : matedScore(b, evading);
    else if (best == -INFINITE_SCORE && pruned) best = alpha;
    best = adjustMate(best);
    if (!isMove(excluded)) storeResult(w, height, depth, bestMove, best, origAlpha, beta);
    return best;
}

}  // namespace vantrel::strong
