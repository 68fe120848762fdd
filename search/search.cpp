#include "search/search.h"

#include <algorithm>

#include "board/attacks.h"
#include "board/history.h"
#include "board/movegen.h"
#include "position/eval.h"
#include "position/exchange.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/movecheck.h"
#include "search/quiesce.h"
#include "search/searchcontrol.h"
#include "search/worker.h"

namespace vantrel {


namespace {

// What one node carries through its move loops.
struct Node {
    SearchWorker& w;
    int alpha, beta, best;
    Move bestMove;
    int height;
};

const int* pieceValue() { return evalParams.pieceValues; }

// A child returned score for move m: keep the best line, narrow the window,
// and tell whether the node is refuted.
bool update(Node& node, Move m, int score) {
    if (score > node.best) {
        node.best = score;
        node.bestMove = m;
        const int h = node.height;
        SearchStacks& st = node.w.stacks;
        Move* row = st.pvTable[h];
        const Move* below = st.pvTable[h + 1];
        const int n = st.pvLength[h + 1];
        row[0] = m;
        for (int i = 0; i < n; ++i) row[i + 1] = below[i];
        st.pvLength[h] = n + 1;
    }
    if (node.best > node.alpha) node.alpha = node.best;
    return node.best >= node.beta;
}

// The child's table slot is known before the move is made; fetching it then
// lets the memory access overlap make's work.
// In a list the slots are fetched further ahead: the next move's slot while
// the current move's subtree is searched, and each slot once more right
// before its move is made, in case that subtree pushed it out of the cache.
class ChildSlots {
public:
    ChildSlots(const Board& b, const Move* list, int n) : b_(b), list_(list), n_(n), child_(otherColor(b.sideToMove)) {
        if (n_ > 0) fetch(0);
    }
    // At list[i], whether it is made or skipped.
    void advance(int i) {
        current_ = next_;
        if (i + 1 < n_) fetch(i + 1);
    }
    void beforeMake() const { prefetchHash(child_, current_); }

private:
    void fetch(int i) {
        next_ = keyAfterMove(b_, list_[i]);
        prefetchHash(child_, next_);
    }
    const Board& b_;
    const Move* list_;
    int n_;
    Color child_;
    std::uint64_t current_ = 0, next_ = 0;
};

bool searchPrefetchedChild(Node& node, Move m, int depth) {
    Board& b = node.w.board;
    make(b, m);
    const int score = -search(node.w, -node.beta, -node.alpha, depth, node.height + 1, 0);
    unmake(b);
    return update(node, m, score);
}

bool searchChild(Node& node, Move m, int depth) {
    const Board& b = node.w.board;
    prefetchHash(otherColor(b.sideToMove), keyAfterMove(b, m));
    return searchPrefetchedChild(node, m, depth);
}

enum ListKind { ALL_CAPTURES = 0, WINNING_CAPTURES = 1, CONTACT_CHECKS = 2 };

// True when a move of the list refuted the node.
bool searchMoveList(Node& node, int depth, Move hashMove, ListKind kind) {
    Board& b = node.w.board;
    Move* list = node.w.stacks.moveStack[node.height];
    int n;
    if (kind == CONTACT_CHECKS) {
        n = generateContactChecks(b, list);
    } else {
        n = generateCaptures(b, list);
        const Move* winningEnd = orderCaptures(b, list);
        if (kind == WINNING_CAPTURES) n = int(winningEnd - list);
    }
    ChildSlots slots(b, list, n);
    for (int i = 0; i < n; ++i) {
        slots.advance(i);
        if (isMove(hashMove) && list[i] == hashMove) continue;
        slots.beforeMake();
        if (searchPrefetchedChild(node, list[i], depth)) return true;
    }
    return false;
}

void store(SearchWorker& w, int depth, Move move, int score, int alpha, int beta) {
    w.counters.hashFill += storeHash(w.board, std::clamp(depth, 0, MAX_STORED_DEPTH), move, score, alpha, beta);
}

// Every evasion is searched, also at depth 0 and below: a check is never
// left to the static evaluation.
void checkNode(Node& node, int depth, int step, Move hashMove) {
    Board& b = node.w.board;
    b.inCheckAt[b.ply] = 1;
    if (node.height < 2 * node.w.state.iteration) step += searchParams.checkext;
    int newDepth = depth + step;

    Move* list = node.w.stacks.moveStack[node.height];
    int n = 0;
    if (isMove(hashMove)) list[n++] = hashMove;
    n += generateEvasionCaptures(b, list + n);
    n += generateEvasionBlocks(b, list + n);
    if (n == 1 || (isMove(hashMove) && n == 2)) newDepth += searchParams.forceext;
    newDepth = std::min(newDepth, depth + MAX_DEPTH_GAIN);

    ChildSlots slots(b, list, n);
    for (int i = 0; i < n; ++i) {
        slots.advance(i);
        if (i > 0 && isMove(hashMove) && list[i] == hashMove) continue;
        slots.beforeMake();
        if (searchPrefetchedChild(node, list[i], newDepth)) return;
    }
}

// Returns true when the null move refuted the node; its score is then in node.best.
bool nullMoveRefutes(Node& node, int depth, int origAlpha, int origBeta) {
    Board& b = node.w.board;
    prefetchHash(otherColor(b.sideToMove), b.hashKey);
    makeNullMove(b);
    const int score = -search(node.w, -node.beta, 1 - node.beta, depth - 4 * searchParams.nullreduct - 4,
                              node.height + 1, 1);
    unmakeNullMove(b);
    if (score < node.beta) return false;
    // A score obtained after a stop means nothing and must not reach the table.
    if (!searchControl.stopSearch) store(node.w, depth, MOVE_END, score, origAlpha, origBeta);
    node.best = score;
    return true;
}

void fullWidthNode(Node& node, int depth, int step, Move hashMove, int noNull, int origAlpha, int origBeta,
                   bool& refutedByNull) {
    Board& b = node.w.board;
    if (noNull == 0 && searchParams.nullreduct != 0 && nullMoveRefutes(node, depth, origAlpha, origBeta)) {
        refutedByNull = true;
        return;
    }
    if (isMove(hashMove) && searchChild(node, hashMove, depth + step)) return;
    if (node.best < node.beta && searchMoveList(node, depth + step, hashMove, ALL_CAPTURES)) return;

    Move* list = node.w.stacks.moveStack[node.height];
    const int n = generateQuietMoves(b, list, node.w.history);
    ChildSlots slots(b, list, n);
    for (int i = 0; i < n; ++i) {
        const Move m = list[i];
        slots.advance(i);
        if (isMove(hashMove) && m == hashMove) continue;
        slots.beforeMake();
        make(b, m);
        const int d = depth + step - quietReduction(b, m);
        const int score = -search(node.w, -node.beta, -node.alpha, d, node.height + 1, 0);
        unmake(b);
        if (update(node, m, score)) return;
    }
}

// Returns true when the stand pat refuted the node.
bool shallowNode(Node& node, int depth, int step, Move hashMove, int noNull, int origAlpha, int origBeta) {
    if (noNull == 1 || standPatAllowed(node.w.board)) {
        node.best = eval(node.w.board, partnerFeed());
        if (node.best > node.alpha) node.alpha = node.best;
        if (node.best >= node.beta) {
            store(node.w, depth, MOVE_END, node.best, origAlpha, origBeta);
            return true;
        }
    } else {
        // The side to move has just lost an exchange it started: it must find
        // a capture or a contact check to stand on anything.
        node.best = NO_STAND_PAT_SCORE;
    }
    if (isMove(hashMove) && searchChild(node, hashMove, depth + step)) return false;
    if (node.best < node.beta && !searchMoveList(node, depth + step, hashMove, WINNING_CAPTURES))
        searchMoveList(node, depth + step, hashMove, CONTACT_CHECKS);
    return false;
}

}  // namespace

int quietReduction(const Board& b, Move justMade) {
    if (inCheck(b, b.sideToMove)) return 0;
    if (createsThreat(b, moveTo(justMade))) return 0;
    if (answersThreat(b, moveFrom(justMade), moveTo(justMade))) return 0;
    return 2;
}

int quietReduction(Move justMade) { return quietReduction(SearchBoard, justMade); }

int search(int alpha, int beta, int depth, int height, int noNull) {
    return search(mainWorker, alpha, beta, depth, height, noNull);
}

int search(SearchWorker& w, int alpha, int beta, int depth, int height, int noNull) {
    Board& b = w.board;
    const Color stm = b.sideToMove;
    int step = -4;
    Node node{w, alpha, beta, -INFINITE_SCORE, MOVE_END, height};

    pollInputDuringSearch();
    ++w.counters.nodeCount;
    if (height > w.counters.selDepth) w.counters.selDepth = height;
    w.stacks.pvLength[height] = 0;
    if (w.state.nodeObserver) w.state.nodeObserver(alpha, beta, depth, height, noNull);
    if (searchControl.stopSearch) return 0;
    // The last move left its own king attacked.
    if (inCheck(b, otherColor(stm))) return INFINITE_SCORE;

    const int origAlpha = alpha, origBeta = beta;
    Move hashMove = MOVE_END;
    if (const HashEntry* entry = probeHash(b)) {
        ++w.counters.hashHits;
        const int score = entry->score;
        if (entry->depth >= depth) {
            switch (entry->bound()) {
            case BOUND_EXACT: return score;
            case BOUND_LOWER:
                if (score >= node.beta) return score;
                if (score > node.alpha) node.alpha = node.best = score;
                break;
            case BOUND_UPPER:
                if (score <= node.alpha) return score;
                if (score < node.beta) node.beta = score;
                break;
            default: break;
            }
        }
        // A 48-bit key match can still be another position; its move is
        // played only if this position has it.
        if (isMove(entry->move) && isPseudoLegalMove(b, entry->move)) hashMove = entry->move;
    }

    if (noNull == 0 && recaptureExtends(b)) step = std::min(searchParams.capext - 4, MAX_DEPTH_GAIN);

    if (inCheck(b, stm)) {
        // A chain of checks can outrun the stacks; the last rows end it.
        if (height >= MAX_HEIGHT - 1) return eval(b, partnerFeed());
        checkNode(node, depth, step, hashMove);
    } else {
        b.inCheckAt[b.ply] = 0;
        if (depth < 4 || height > QUIESCE_HEIGHT) {
            // Depth 3 makes the entry usable by every later leaf: all depths below 4 come here.
            const int score = quiesce(w, node.alpha, node.beta, height);
            store(w, 3, MOVE_END, score, origAlpha, origBeta);
            return score;
        }
        if (depth > 4 * searchParams.fullWidthPlies) {
            bool refutedByNull = false;
            fullWidthNode(node, depth, step, hashMove, noNull, origAlpha, origBeta, refutedByNull);
            if (refutedByNull) return node.best;
        } else if (shallowNode(node, depth, step, hashMove, noNull, origAlpha, origBeta)) {
            return node.best;
        }
    }

    int best = node.best;
    bool awaitingPiece = false;
    if (best == -INFINITE_SCORE) {
        // No legal move. In bughouse a check that a drop could block, or no
        // check at all, may still be answered once the partner sends a piece.
        if (gameState.crazyhouseMode == 1 || checkIsUnblockable(b)) {
            best = matedHoldingsBonus(b) - MATE_SCORE;
        } else {
            best = BLOCKABLE_MATE_SCORE;
            awaitingPiece = true;
        }
    }
    // Mate scores shrink by 10 per move on the way up, so a nearer mate scores more.
    if (!awaitingPiece && best <= -DECISIVE_SCORE) best += 10;
    if (searchControl.stopSearch) return best;
    store(w, depth, node.bestMove, best, origAlpha, origBeta);
    if (isMove(node.bestMove) && b.pieceOn[moveTo(node.bestMove)] == 0)
        recordHistory(w.history, stm, node.bestMove, std::max(depth, 0));
    return best;
}

void recordHistory(Move move, int depth) { recordHistory(moveHistoryTables, SearchBoard.sideToMove, move, depth); }

bool recaptureExtends() { return recaptureExtends(SearchBoard); }
bool standPatAllowed() { return standPatAllowed(SearchBoard); }
bool createsThreat(Square sq) { return createsThreat(SearchBoard, sq); }
bool answersThreat(int from, Square to) { return answersThreat(SearchBoard, from, to); }
int matedHoldingsBonus() { return matedHoldingsBonus(SearchBoard); }

bool recaptureExtends(const Board& b) {
    const int p = b.ply;
    const Color m = otherColor(b.sideToMove);
    if (b.undo[p - 1].capturedPiece == 0) return false;
    const Square sq = moveTo(b.moveHistory[p - 1]);
    if (sq != moveTo(b.moveHistory[p - 2])) return false;
    if (b.attackCount[m][sq] == 0) return true;
    return b.inCheckAt[p - 1] == 1 && b.undo[p - 2].capturedPiece != 0;
}

bool standPatAllowed(const Board& b) {
    const int p = b.ply;
    if (moveTo(b.moveHistory[p - 1]) != moveTo(b.moveHistory[p - 2])) return true;
    return pieceValue()[b.undo[p - 2].capturedPiece] > pieceValue()[b.undo[p - 1].capturedPiece] - 50;
}

bool createsThreat(const Board& b, Square sq) {
    const int p = b.ply;
    const Color o = b.sideToMove, m = otherColor(o);
    const int* value = pieceValue();
    if (b.undo[p - 1].capturedPiece != 0) return true;
    const int a = b.attackCount[o][sq];
    // A piece that can simply be taken threatens nothing.
    if (a > b.attackCount[m][sq]) return false;
    if (b.pieceOn[sq] == QUEEN && a != 0) return false;
    const int gainBefore = b.bestCaptureGain[p - 1];
    for (Bitboard targets = b.occupied[o] & b.newAttacks[p]; targets;) {
        const Square t = popLowest(targets);
        const int victim = value[b.pieceOn[t]];
        if (b.attackCount[o][t] == 0 && b.attackCount[m][t] == 1 && victim > gainBefore + 20) return true;
        if (victim > gainBefore + value[b.pieceOn[sq]] + 20) return true;
    }
    return false;
}

bool answersThreat(const Board& b, int from, Square to) {
    const int p = b.ply;
    const Color o = b.sideToMove, m = otherColor(o);
    // A drop has no origin that could have been attacked.
    if (from != DROP_MARK && (b.newAttacks[p - 1] & oneBit[from]))
        if (b.attackCount[o][from] - b.attackCount[m][from] >= b.attackCount[o][to] - b.attackCount[m][to])
            return true;
    const Bitboard covered = b.newAttacks[p] & b.newAttacks[p - 1] & b.occupied[m];
    if (covered == 0 || b.attackCount[o][to] != 0) return false;
    const int attackerValue = pieceValue()[movePiece(b.moveHistory[p - 1])];
    for (Bitboard s = covered; s;) {
        const Square sq = popLowest(s);
        if (b.attackCount[m][sq] == 1 && b.attackCount[o][sq] == 1 &&
            pieceValue()[b.pieceOn[sq]] + 20 < attackerValue)
            return true;
    }
    return false;
}

int matedHoldingsBonus(const Board& b) {
    if (gameState.crazyhouseMode == 1 || partnerState.partnerSitting == 1 || partnerState.partnerSaidGo == 1)
        return 0;
    const Color mating = otherColor(b.sideToMove);
    int bonus = 0;
    for (PieceType t : {ROOK, KNIGHT, PAWN})
        if (b.holdings[mating][t] < 1) bonus += pieceValue()[t];
    return bonus;
}

}  // namespace vantrel
