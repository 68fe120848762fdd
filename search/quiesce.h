// The quiescence search: stand pat or play captures that win by static
// exchange, so a leaf's score does not rest on a piece left hanging.
#pragma once

namespace vantrel {

// Score of the worker's board for its side to move, fail-soft; 32000 when the last
// move left its own king attacked. SearchBoard is left as found.
struct SearchWorker;
int quiesce(SearchWorker& w, int alpha, int beta, int height);
int quiesce(int alpha, int beta, int height);  // on the main worker

}  // namespace vantrel
