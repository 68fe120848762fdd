// Command-line numbers of the tools: a whole decimal within bounds, or refused.
#pragma once

#include <cstdlib>

namespace vantrel {

inline bool numberArgument(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < low || v > high) return false;
    out = int(v);
    return true;
}

}  // namespace vantrel
