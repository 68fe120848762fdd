#include "board/clock.h"

#include <chrono>

namespace vantrel {

namespace {
// Players' thinking is measured, so this is wall-clock time, not processor time.
const auto processStart = std::chrono::steady_clock::now();
}

double nowMilliseconds() {
    auto elapsed = std::chrono::steady_clock::now() - processStart;
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace vantrel
