/*
 * Keeps a network's hidden sums in step with the search and turns them into static evaluations.
 * Before a move is made, noteMove records the inputs it switches and marks the next height stale;
 * catchUp later replays those notes upward from the nearest current height, and networkScore reads
 * the result. Height 0 must first be counted in full by netAtRoot, since the later heights build
 * on it. Loading or choosing a net only touches networkRequest, which takeNetworkRequest copies
 * into the networkChoice used for evaluation.
 */
#include "search/strong/strongnet.h"

#include <algorithm>

#include "board/tables.h"
#include "position/makeunmake.h"
#include "position/netinputs.h"
#include "search/strong/builtinnet.h"
#include "search/strong/sentpieces.h"
#include "search/strong/strongeval.h"
#include "search/worker.h"

namespace vantrel::strong {

NetworkChoice networkChoice;
NetworkChoice networkRequest;

namespace {

// Scores stay within the hand-written evaluation's bounds, far from mates.
constexpr int NETWORK_SCORE_LIMIT = 15000;

void change(InputChanges& c, bool add, Color owner, PieceType t, Square sq) {
    int* slot = add ? c.added[c.addedCount++] : c.removed[c.removedCount++];
    for (Color p : {WHITE, BLACK}) slot[p] = netSquareInput(p, owner, t, sq);
}

// k numbers the copies of a piece in hand from zero: with two knights held, a drop removes k = 1
// and a capture adds k = 2. A k outside 0 to MAX_HOLDING - 1 is noted as no change.
void changeHand(InputChanges& c, bool add, Color owner, PieceType t, int k) {
    if (k < 0 || k >= MAX_HOLDING) return;
    int* slot = add ? c.added[c.addedCount++] : c.removed[c.removedCount++];
    for (Color p : {WHITE, BLACK}) slot[p] = netHandInput(p, owner, t, k);
}

InputChanges changesOf(const Board& b, Move m) {
    InputChanges c;
    const Color us = b.sideToMove, them = otherColor(us);
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m);
    if (isDrop(m)) {
        changeHand(c, false, us, piece, b.holdings[us][piece] - 1);
        change(c, true, us, piece, to);
        return c;
    }
    change(c, false, us, piece, from);
    change(c, true, us, movePromotion(m) ? movePromotion(m) : piece, to);
    Square victimSquare = -1;
    // A rank is one step in the square number and a file eight, so an en passant victim stands at
    // to - 1 for White and to + 1 for Black.
    if (b.pieceOn[to] != EMPTY) victimSquare = to;
    else if (piece == PAWN && to == b.epSquare) victimSquare = us == WHITE ? to - 1 : to + 1;
    if (victimSquare >= 0) {
        const PieceType victim = b.pieceOn[victimSquare];
        change(c, false, them, victim, victimSquare);
        // Under crazyhouse rules the capturer holds the piece, a promoted one as a pawn.
        if (usesCrazyhouseRules(b)) {
            const PieceType held = (b.promoted & oneBit[victimSquare]) ? PAWN : victim;
            changeHand(c, true, us, held, b.holdings[us][held]);
        }
    }
    // Castling moves the king two files: from 32 to 48 the rook goes 56 to 40, and from 32 to 16
    // it goes 0 to 24.
    if (piece == KING && to == from + 16) {
        change(c, false, us, ROOK, from + 24);
        change(c, true, us, ROOK, from + 8);
    } else if (piece == KING && to == from - 16) {
        change(c, false, us, ROOK, from - 32);
        change(c, true, us, ROOK, from - 8);
    }
    return c;
}

void ensureSize(NetAccumulators& a, int hidden) {
    const std::size_t size = std::size_t(MAX_HEIGHT + 1) * 2 * std::size_t(hidden);
    if (a.hidden != hidden || a.sums.size() != size) {
        a.hidden = hidden;
        a.sums.assign(size, 0);
    }
}

void verifySums(NetAccumulators& a, const Board& b, int height) {
    const Network& net = networkChoice.net;
    std::vector<NetSum> fresh(std::size_t(net.hidden));
    int active[MAX_ACTIVE_NET_INPUTS];
    ++a.checked;
    for (Color p : {WHITE, BLACK}) {
        netAccumulate(net, active, activeNetInputs(b, p, active), fresh.data());
        if (!std::equal(fresh.begin(), fresh.end(), a.at(height, p))) {
            // The first differing perspective ends the check, so an evaluation counts as one
            // mismatch at most.
            ++a.mismatched;
            return;
        }
    }
}

}  // namespace

bool loadNetworkFile(const std::string& path, std::string& error) {
    // Reading into a local net leaves the request untouched when loading fails.
    Network n;
    if (!loadNetwork(path, NET_INPUTS, n, error)) return false;
    networkRequest.net = std::move(n);
    networkRequest.loaded = networkRequest.changed = true;
    return true;
}

bool loadBuiltinNetwork(std::string& error) {
    Network n;
    if (!readNetwork(builtinNetworkData(), builtinNetworkSize(), "the built-in net", NET_INPUTS, n, error))
        return false;
    networkRequest.net = std::move(n);
    networkRequest.loaded = networkRequest.changed = true;
    return true;
}

bool chooseNetwork(bool network) {
    if (network && !networkRequest.loaded) return false;
    networkRequest.chosen = network;
    networkRequest.changed = true;
    return true;
}

void takeNetworkRequest() {
    if (!networkRequest.changed) return;
    // Cleared before the copy so that networkChoice does not carry the flag. The copy overwrites
    // verify too, and the request keeps its net for a later choice.
    networkRequest.changed = false;
    networkChoice = networkRequest;
}

void refreshAccumulators(const Network& net, NetAccumulators& a, const Board& b, int height) {
    ensureSize(a, net.hidden);
    int active[MAX_ACTIVE_NET_INPUTS];
    for (Color p : {WHITE, BLACK}) netAccumulate(net, active, activeNetInputs(b, p, active), a.at(height, p));
    a.current[height] = true;
}

void noteMove(NetAccumulators& a, const Board& b, Move m, int height) {
    // b must still be the position before m: the victim, the hand counts and the side to move are
    // read from it. Only height + 1 is marked stale, as a deeper height is reached through a
    // noteMove of its own.
    a.changes[height + 1] = isMove(m) ? changesOf(b, m) : InputChanges{};
    a.current[height + 1] = false;
}

void catchUp(const Network& net, NetAccumulators& a, int height) {
    int from = height;
    while (from > 0 && !a.current[from]) --from;  // the root recounts at every root move
    // If height 3 is current and 5 is asked for, 4 and 5 are computed in turn and stay current, so
    // sibling moves can start from their parent's sums. A height already current skips the loop.
    for (int h = from + 1; h <= height; ++h) {
        const InputChanges& c = a.changes[h];
        for (Color p : {WHITE, BLACK}) {
            int removed[4], added[4];
            for (int k = 0; k < c.removedCount; ++k) removed[k] = c.removed[k][p];
            for (int k = 0; k < c.addedCount; ++k) added[k] = c.added[k][p];
            netChangeSums(net, a.at(h - 1, p), a.at(h, p), removed, c.removedCount, added, c.addedCount);
        }
        a.current[h] = true;
    }
}

void updateAccumulators(const Network& net, NetAccumulators& a, const Board& b, Move m, int height) {
    noteMove(a, b, m, height);
    catchUp(net, a, height + 1);
}

int networkScore(const Network& net, NetAccumulators& a, const Board& b, int height) {
    catchUp(net, a, height);
    const Color us = b.sideToMove;
    // The mover's sums go first, which makes the score its own view.
    const int score = netOutput(net, a.at(height, us), a.at(height, otherColor(us)));
    return std::clamp(score, -NETWORK_SCORE_LIMIT, NETWORK_SCORE_LIMIT);
}

void netBeforeMove(SearchWorker& w, Move m, int height) {
    if (evaluatingWithNetwork()) noteMove(w.netSums, w.board, m, height);
}

void netBeforeNullMove(SearchWorker& w, int height) {
    if (evaluatingWithNetwork()) noteMove(w.netSums, w.board, MOVE_END, height);
}

void netAtRoot(SearchWorker& w) {
    if (evaluatingWithNetwork()) refreshAccumulators(networkChoice.net, w.netSums, w.board, 0);
}

int staticEvaluation(SearchWorker& w, int height) {
    const int sent = sentTerm(w, height);
    if (!evaluatingWithNetwork())
        return std::clamp(evaluate(w.board) + sent, -NETWORK_SCORE_LIMIT, NETWORK_SCORE_LIMIT);
    const int score = networkScore(networkChoice.net, w.netSums, w.board, height);
    if (networkChoice.verify) verifySums(w.netSums, w.board, height);
    // Clamped again because the sent term comes on top: 14900 + 300 gives 15000.
    return std::clamp(score + sent, -NETWORK_SCORE_LIMIT, NETWORK_SCORE_LIMIT);
}

}  // namespace vantrel::strong
