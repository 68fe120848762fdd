// The static evaluation: board control over the centre files, the two king
// dangers weighted by what the opponent could drop, and the bughouse holdings
// term. Weights come from evalParams; the running material and placement sums
// are kept by make and unmake.
#pragma once

#include <cstddef>

#include "board/types.h"

namespace vantrel {

// What the bughouse holdings term may assume of the pieces to come: the
// partner's word (sitting, or released with "go") changes it. The caller,
// which knows the partner, says which.
enum class PartnerFeed { Expected, Changed };

// Score for the side to move.
int eval(const Board& b, PartnerFeed feed);

// The terms, each from white's view unless a colour is given.
int boardControl(const Board& b);
int kingDanger(const Board& b, Color king);
// The same two terms square by square, as plainly as they are defined; where
// the processor has vector lanes the two above work a file at a time.
int boardControlBySquares(const Board& b);
int kingDangerBySquares(const Board& b, Color king);
int holdingsPressure(const Board& b, Color holder);
int bughouseHoldingsBonus(const Board& b, PartnerFeed feed);

// Room for the longest breakdown: five signed 32-bit numbers and the labels.
inline constexpr std::size_t EVAL_BREAKDOWN_SIZE = 96;

// Writes the terms as the engine's side sees them, or "#" when the side to
// move is mated. The mate test plays moves on b and takes them back.
void evalBreakdown(Board& b, char* text, std::size_t size);
template <std::size_t N>
void evalBreakdown(Board& b, char (&text)[N]) {
    evalBreakdown(b, text, N);
}

}  // namespace vantrel
