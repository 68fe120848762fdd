// The inputs of the evaluation network, shared by its trainer and the
// engine: which of them a position sets, seen from either side.
//
// From one side's view (its "perspective") the ranks are turned so that its
// own pieces start on the first ranks, and pieces are "own" or "their":
//   piece on a square: ((relation * 6 + kind) * 64 + square), relation 0 own,
//     1 their, kind 0-5 for pawn, rook, knight, bishop, queen, king, square
//     as the engine counts it (a1 = 0, a8 = 7), ranks mirrored for Black;
//   pieces in hand: 768 + ((relation * 5 + kind) * 16 + k) for k below the
//     number held, kind 0-4 for pawn to queen, so that a hand of three sets
//     k = 0, 1, 2: each input says "holds more than k".
// A piece that was a pawn once counts as the piece it is now.
#pragma once

#include "board/types.h"

namespace vantrel {

inline constexpr int NET_SQUARE_INPUTS = 2 * 6 * 64;
inline constexpr int NET_HAND_INPUTS = 2 * 5 * MAX_HOLDING;
inline constexpr int NET_INPUTS = NET_SQUARE_INPUTS + NET_HAND_INPUTS;
// No position sets more: 64 squares and at most 2 * 5 * 16 pieces in hand.
inline constexpr int MAX_ACTIVE_NET_INPUTS = 64 + NET_HAND_INPUTS;

constexpr int netSquareInput(Color perspective, Color owner, PieceType t, Square sq) {
    const Square seen = perspective == WHITE ? sq : sq ^ 7;
    return ((owner == perspective ? 0 : 6) + t - 1) * 64 + seen;
}

constexpr int netHandInput(Color perspective, Color owner, PieceType t, int k) {
    return NET_SQUARE_INPUTS + ((owner == perspective ? 0 : 5) + t - 1) * MAX_HOLDING + k;
}

// The inputs a position sets from the perspective's view; returns their number.
int activeNetInputs(const PieceType piece[64], const Color color[64], const int holdings[2][7], Color perspective,
                    int* out);
int activeNetInputs(const Board& b, Color perspective, int* out);

}  // namespace vantrel
