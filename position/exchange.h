// Static exchange and capture ordering: which captures win material, best first.
#pragma once

#include "board/types.h"

namespace vantrel {

inline constexpr int GOOD_CAPTURE = 20;

int staticExchange(const Board& b, Color side, Move move);
// Sorts the capture list in place, best first; records bestCaptureGain[ply];
// returns the position just after the last capture scoring at least GOOD_CAPTURE.
Move* orderCaptures(Board& b, Move* list);

}  // namespace vantrel
