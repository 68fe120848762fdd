// The quiescence search: stand pat or play captures that win by static
// exchange, so a leaf's score does not rest on a piece left hanging.
#pragma once

namespace vantrel {

// Score of SearchBoard for its side to move, fail-soft; 32000 when the last
// move left its own king attacked. SearchBoard is left as found.
int quiesce(int alpha, int beta, int height);

}  // namespace vantrel
