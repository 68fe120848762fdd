// What the strong style's search writes as it goes, one copy per search
// worker: the ordering memory of a game (histories, killers, counter moves)
// and the per-height scratch of one search (move scores, keys, null moves).
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/strong/pieceneeds.h"

namespace vantrel::strong {

// How well a quiet move or drop answered one earlier move: [piece][to][drop]
// of the move, in a row chosen by the earlier move.
using ContinuationRow = std::int16_t[7][64][2];

// Ordering memory of one game: cleared at a new game, halved after each move.
// The continuation histories (how a quiet move fared after the moves one and
// two plies before, added to its history in the ordering and the reductions)
// alone: 52.2% +- 4.9 in 400 games of self-play at 0:10, not shown to help.
// Together with the check extension's exchange test (strongsearch.cpp), on
// the network's evaluation: 226-14-160 in 400 games, 58.2% +- 4.7 (+58 Elo,
// 95%: +24 to +92); they were kept.
struct StrongHistory {
    int history[2][7][64][2];       // [colour][piece][to][drop]
    // Rows by the earlier move one or two plies back, [colour * 7 + piece][to]
    // of what it put there, drops alike. A null move or no move at all (the
    // game's start) reads the row of piece 0, which no move uses.
    ContinuationRow continuation[14][64];
    Move killers[MAX_HEIGHT][2];
    Move counterMove[2][7][64];     // [colour of the reply][piece][to] of the move answered
    // How well a capture refuted: [colour][piece][to][victim], an en passant
    // capture's victim a pawn. It breaks ties among captures of equal exchange.
    int captureHistory[2][7][64][7];
};

struct StrongStack {
    // Scores of the moves of each height's list, beside the worker's move stack.
    int moveScores[MAX_HEIGHT][MOVE_LIST_CAPACITY];
    // Key of the position at each height, and whether a null move led to it.
    std::uint64_t keyStack[MAX_HEIGHT + 1];
    bool nullLedTo[MAX_HEIGHT + 1];
    // The move a singular test leaves out at each height, MOVE_END for none.
    Move excluded[MAX_HEIGHT + 1];
    StrongStack() {
        for (Move& m : excluded) m = MOVE_END;
    }
    // Bughouse: the value in hand of what the captures since the root sent
    // to the partners, white's less black's, at each height (sentpieces.h).
    int sent[MAX_HEIGHT + 2] = {};
    // What each capture sends is worth, set at the root (pieceneeds.h).
    SentWorth sentWorth = sentWorthFor(0, WHITE);
    int rootDepth = 1;  // of the running iteration, in plies; bounds the check extension
    int rootPly = 1;    // game ply at the root: the repetition test looks below it
};

}  // namespace vantrel::strong
