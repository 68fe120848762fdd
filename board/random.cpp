/*
 * Draws advance one shared state, so equal seeds replay them.
 */
#include "board/random.h"

namespace vantrel {

namespace {
std::uint32_t randomState = 1;
}

void seedRandom(std::uint32_t seed) { randomState = seed; }

int drawRandom() {
    randomState = randomState * 214013u + 2531011u;
    // From seed 1, 2745024 >> 16 gives 41.
    return int((randomState >> 16) & 0x7FFF);
}

}  // namespace vantrel
