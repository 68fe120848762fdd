// The noun that goes with a count in the tools' reports, so that one game
// reads "1 game" and every other count the plural.
#pragma once

namespace vantrel {

inline const char* plural(long long count, const char* one, const char* many) { return count == 1 ? one : many; }

}  // namespace vantrel
