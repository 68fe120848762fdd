#include "search/strong/strongnet.h"

#include <algorithm>

#include "board/tables.h"
#include "position/makeunmake.h"
#include "position/netinputs.h"
#include "search/strong/strongeval.h"
#include "search/worker.h"

namespace vantrel::strong {

NetworkChoice networkChoice;
NetworkChoice networkRequest;

namespace {

// Scores stay within the hand-written evaluation's bounds, far from mates.
constexpr int NETWORK_SCORE_LIMIT = 15000;

// Up to four inputs leave and three enter with one move (a capture by
// promotion: the pawn, the victim, and the hand count that rises).
struct InputChanges {
    int removed[4][2], added[4][2];  // [k][perspective]
    int removedCount = 0, addedCount = 0;
    void square(bool add, Color owner, PieceType t, Square sq) {
        int* slot = add ? added[addedCount++] : removed[removedCount++];
        for (Color p : {WHITE, BLACK}) slot[p] = netSquareInput(p, owner, t, sq);
    }
    void hand(bool add, Color owner, PieceType t, int k) {
        if (k < 0 || k >= MAX_HOLDING) return;
        int* slot = add ? added[addedCount++] : removed[removedCount++];
        for (Color p : {WHITE, BLACK}) slot[p] = netHandInput(p, owner, t, k);
    }
};

InputChanges changesOf(const Board& b, Move m) {
    InputChanges c;
    const Color us = b.sideToMove, them = otherColor(us);
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m);
    if (isDrop(m)) {
        c.hand(false, us, piece, b.holdings[us][piece] - 1);
        c.square(true, us, piece, to);
        return c;
    }
    c.square(false, us, piece, from);
    c.square(true, us, movePromotion(m) ? movePromotion(m) : piece, to);
    Square victimSquare = -1;
    if (b.pieceOn[to] != EMPTY) victimSquare = to;
    else if (piece == PAWN && to == b.epSquare) victimSquare = us == WHITE ? to - 1 : to + 1;
    if (victimSquare >= 0) {
        const PieceType victim = b.pieceOn[victimSquare];
        c.square(false, them, victim, victimSquare);
        // Under crazyhouse rules the capturer holds the piece, a promoted one as a pawn.
        if (usesCrazyhouseRules(b)) {
            const PieceType held = (b.promoted & oneBit[victimSquare]) ? PAWN : victim;
            c.hand(true, us, held, b.holdings[us][held]);
        }
    }
    if (piece == KING && to == from + 16) {
        c.square(false, us, ROOK, from + 24);
        c.square(true, us, ROOK, from + 8);
    } else if (piece == KING && to == from - 16) {
        c.square(false, us, ROOK, from - 32);
        c.square(true, us, ROOK, from - 8);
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
    std::vector<std::int32_t> fresh(std::size_t(net.hidden));
    int active[MAX_ACTIVE_NET_INPUTS];
    ++a.checked;
    for (Color p : {WHITE, BLACK}) {
        netAccumulate(net, active, activeNetInputs(b, p, active), fresh.data());
        if (!std::equal(fresh.begin(), fresh.end(), a.at(height, p))) {
            ++a.mismatched;
            return;
        }
    }
}

}  // namespace

bool loadNetworkFile(const std::string& path, std::string& error) {
    Network n;
    if (!loadNetwork(path, NET_INPUTS, n, error)) return false;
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
    networkRequest.changed = false;
    networkChoice = networkRequest;
}

void refreshAccumulators(const Network& net, NetAccumulators& a, const Board& b, int height) {
    ensureSize(a, net.hidden);
    int active[MAX_ACTIVE_NET_INPUTS];
    for (Color p : {WHITE, BLACK}) netAccumulate(net, active, activeNetInputs(b, p, active), a.at(height, p));
}

void updateAccumulators(const Network& net, NetAccumulators& a, const Board& b, Move m, int height) {
    const InputChanges c = changesOf(b, m);
    for (Color p : {WHITE, BLACK}) {
        int removed[4], added[4];
        for (int k = 0; k < c.removedCount; ++k) removed[k] = c.removed[k][p];
        for (int k = 0; k < c.addedCount; ++k) added[k] = c.added[k][p];
        netChangeSums(net, a.at(height, p), a.at(height + 1, p), removed, c.removedCount, added, c.addedCount);
    }
}

void copyAccumulators(NetAccumulators& a, int height) {
    for (Color p : {WHITE, BLACK}) std::copy(a.at(height, p), a.at(height, p) + a.hidden, a.at(height + 1, p));
}

int networkScore(const Network& net, NetAccumulators& a, const Board& b, int height) {
    const Color us = b.sideToMove;
    const int score = netOutput(net, a.at(height, us), a.at(height, otherColor(us)));
    return std::clamp(score, -NETWORK_SCORE_LIMIT, NETWORK_SCORE_LIMIT);
}

void netBeforeMove(SearchWorker& w, Move m, int height) {
    if (evaluatingWithNetwork()) updateAccumulators(networkChoice.net, w.netSums, w.board, m, height);
}

void netBeforeNullMove(SearchWorker& w, int height) {
    if (evaluatingWithNetwork()) copyAccumulators(w.netSums, height);
}

void netAtRoot(SearchWorker& w) {
    if (evaluatingWithNetwork()) refreshAccumulators(networkChoice.net, w.netSums, w.board, 0);
}

int staticEvaluation(SearchWorker& w, int height) {
    if (!evaluatingWithNetwork()) return evaluate(w.board);
    if (networkChoice.verify) verifySums(w.netSums, w.board, height);
    return networkScore(networkChoice.net, w.netSums, w.board, height);
}

}  // namespace vantrel::strong
