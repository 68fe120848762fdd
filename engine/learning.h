// Teaching the result of a decided game to the learn tables.
#pragma once

#include "board/types.h"

namespace vantrel {

// b is the game at its end; value is positive when the engine won. Takes the
// whole game back, so b is left in its start position.
void learnFromResult(Board& b, int value);

}  // namespace vantrel
