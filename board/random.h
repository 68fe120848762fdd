// The engine's one pseudo-random generator (32-bit state, 214013/2531011).
// Hash keys, parameter draws, personality choice and bughouse time budgets all
// draw from it, so the order of draws is part of the behaviour.
#pragma once

#include <cstdint>

namespace vantrel {

void seedRandom(std::uint32_t seed);
int drawRandom();  // 0..32767

}  // namespace vantrel
