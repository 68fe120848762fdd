// Putting a Board into the start position, copying a Board, and setting one
// count in hand.
#pragma once

#include "board/types.h"

namespace vantrel {

void setupInitialPosition(Board& b);
void initialBitboards(Board& b);
void copyBoard(const Board& from, Board& to);
// Sets holdings[c][t] = n (0..MAX_HOLDING), keeping material and hashKey in step.
void setHoldingCount(Board& b, Color c, PieceType t, int n);

// attackCount of both colours recomputed from scratch (set-up and consistency checks).
void computeAttackCounts(const Board& b, std::int16_t out[2][64]);
// Every invariant of a Board at rest, recomputed from scratch; for tests and debug checks.
bool boardIsConsistent(const Board& b);

}  // namespace vantrel
