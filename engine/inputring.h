// The queue of input lines between the reader thread, which feeds it byte by
// byte, and the main thread, which takes whole lines out at every poll.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vantrel {

template <int Size>
class LineRing {
public:
    static constexpr int SIZE = Size;
    // A line and its terminator must fit into the ring at once.
    static constexpr int MAX_LINE_LENGTH = SIZE - 1;

    enum class Taken { NOTHING, LINE, TOO_LONG };

    // Reader side. Both wait while the ring is full and return false only
    // when the stop signal arrives meanwhile.
    bool putByte(char c);
    // Finishes a line that the end of input cut off before its line feed.
    bool endOfInput();

    // Main-thread side: the oldest pending line into out (NUL-terminated).
    Taken takeLine(char (&out)[SIZE]);
    // Waits at most timeoutMs for a complete line; true if one is pending.
    bool waitForLine(int timeoutMs);
    // Complete lines waiting, or -1 once stopped. Read without the lock.
    int pending() const { return pendingLines.load(); }
    void requestStop();

private:
    bool stopped() const { return pendingLines.load() == -1; }
    // Caller holds the lock; waits for room for n bytes.
    bool waitForRoom(std::unique_lock<std::mutex>& held, int n);
    void storeByte(char c);
    bool storeChar(std::unique_lock<std::mutex>& held, char c);
    bool finishLine(std::unique_lock<std::mutex>& held);

    char inputRing[SIZE] = {};
    int writePos = 0, readPos = 0;
    int used = 0;  // bytes of pending lines plus the line being received
    std::atomic<int> pendingLines{0};
    std::mutex inputLock;
    std::condition_variable roomFreed, lineStored;

    // Reader-only state of the line being received.
    int lineLength = 0;     // characters of it already in the ring
    bool heldReturn = false;  // a carriage return that a line feed may still swallow
    bool refusing = false;  // the line outgrew the ring and is being skipped
};

// The xboard console's ring: lines of at most 511 characters.
using InputRing = LineRing<512>;
// The console's ring: a UCI "position" line carries a whole game.
inline constexpr int CONSOLE_RING_SIZE = 8192;
using ConsoleRing = LineRing<CONSOLE_RING_SIZE>;

extern template class LineRing<512>;
extern template class LineRing<CONSOLE_RING_SIZE>;

}  // namespace vantrel
