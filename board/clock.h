// Wall-clock time since process start: every time measurement uses it.
#pragma once

namespace vantrel {

double nowMilliseconds();  // whole milliseconds since the process started

}  // namespace vantrel
