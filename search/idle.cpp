/*
 * Polls for input on the calling thread, sleeping only after a poll that handled nothing.
 */
#include "search/idle.h"

#include <chrono>
#include <thread>

#include "search/enginecalls.h"

namespace vantrel {

namespace {

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_SLEEP_MS)); }

}  // namespace

void waitForCommand() {
    while (!pollInput()) pause();
}

bool waitForCommandWhile(bool (*keepWaiting)()) {
    while (keepWaiting()) {
        // A handled line returns true even if it just made keepWaiting false.
        if (pollInput()) return true;
        pause();
    }
    return false;
}

void idleWhile(bool (*keepWaiting)()) {
    while (keepWaiting()) {
        if (!pollInput()) pause();
    }
}

}  // namespace vantrel
