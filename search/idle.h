// Waits of the thinking loop, pondering and the root search. They keep
// handling input and the clock but sleep between polls, so a waiting engine
// does not burn a core.
#pragma once

namespace vantrel {

inline constexpr int IDLE_SLEEP_MS = 5;

// Until at least one input line has been handled.
void waitForCommand();
// The same while keepWaiting holds; false when it stopped holding first.
bool waitForCommandWhile(bool (*keepWaiting)());
// Handles input until keepWaiting turns false; tested before every poll.
void idleWhile(bool (*keepWaiting)());

}  // namespace vantrel
