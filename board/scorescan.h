// The pick of a move picker that takes the best-scored move next: the first
// position of the highest score in a range. Move lists in drop games run to
// hundreds of moves, and a node that goes on through its quiet moves scans
// the rest of the list for each one, so the scan runs many lanes at a time
// where the processor has AVX2; the plain path gives the same answer.
#pragma once

namespace vantrel {

// The first i in [from, to) with scores[i] the highest there; from < to.
int firstHighest(const int* scores, int from, int to);

// For tests: each path on its own (the vectorised one is the plain one on a
// processor without AVX2).
int firstHighestPlain(const int* scores, int from, int to);
int firstHighestVectorised(const int* scores, int from, int to);

}  // namespace vantrel
