// The strong style's evaluation by a network (position/network.h), chosen
// with `evaluation network` in place of the hand-written one, which stays
// the default. Each search worker keeps the hidden sums of both perspectives
// for every height of its search and brings them from one height to the
// next move by move, so that an evaluation costs one output layer rather
// than a recount of the position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"
#include "position/network.h"

namespace vantrel {
struct SearchWorker;
}

namespace vantrel::strong {

// The net and whether the strong style evaluates with it. Every search
// thread reads networkChoice; commands, which may run during a search, set
// networkRequest, and the main thread takes it over before the next strong
// search starts its helpers.
struct NetworkChoice {
    Network net;
    bool loaded = false;
    bool chosen = false;
    bool changed = false;  // of the request: not yet taken
    // For tests: every evaluation also counts the sums afresh and compares.
    bool verify = false;
};
extern NetworkChoice networkChoice;
extern NetworkChoice networkRequest;

inline bool evaluatingWithNetwork() { return networkChoice.chosen && networkChoice.loaded; }

// Loads the file as the requested net; a file that is no net of ours keeps the old one.
bool loadNetworkFile(const std::string& path, std::string& error);
// The net built into the engine as the requested one: at start-up.
bool loadBuiltinNetwork(std::string& error);
// Chooses the net or the hand-written evaluation; false when no net is loaded.
bool chooseNetwork(bool network);
void takeNetworkRequest();

// The inputs one move takes away and adds, for both perspectives: up to
// four leave and three enter (a capture by promotion: the pawn and the
// victim leave, the new piece and the hand count that rises enter).
struct InputChanges {
    int removed[4][2], added[4][2];  // [k][perspective]
    int removedCount = 0, addedCount = 0;
};

// Both perspectives' hidden sums of every height: [height][perspective][unit].
// A height's sums are brought up to date only when its position is
// evaluated: many nodes end on the table or a repetition before that.
struct NetAccumulators {
    std::vector<NetSum> sums;
    int hidden = 0;
    InputChanges changes[MAX_HEIGHT + 1];  // of the move that led to each height
    bool current[MAX_HEIGHT + 1] = {};     // the height's sums are its position's
    // Evaluations checked against a recount, and those whose sums differed.
    std::uint64_t checked = 0, mismatched = 0;
    NetSum* at(int height, Color perspective) {
        return &sums[(std::size_t(height) * 2 + std::size_t(perspective)) * std::size_t(hidden)];
    }
};

// The sums of b counted from scratch into those of height.
void refreshAccumulators(const Network& net, NetAccumulators& a, const Board& b, int height);
// Notes for height + 1 what m changes, from b before m is played: the pieces
// that leave and enter squares and hands; a null move (m a no-move word)
// changes nothing.
void noteMove(NetAccumulators& a, const Board& b, Move m, int height);
// Brings the sums of height up to date from the nearest current height below.
void catchUp(const Network& net, NetAccumulators& a, int height);
// Both at once: the sums of height + 1 for the position after m.
void updateAccumulators(const Network& net, NetAccumulators& a, const Board& b, Move m, int height);
// The side to move's score from the sums of height, brought up to date.
int networkScore(const Network& net, NetAccumulators& a, const Board& b, int height);

// What the search calls around its moves: nothing happens while the
// hand-written evaluation is chosen.
void netBeforeMove(SearchWorker& w, Move m, int height);
void netBeforeNullMove(SearchWorker& w, int height);
void netAtRoot(SearchWorker& w);
// The static evaluation of the search at height: the net's or the hand-written
// one, with what bughouse's captures sent (sentpieces.h).
int staticEvaluation(SearchWorker& w, int height);

}  // namespace vantrel::strong
