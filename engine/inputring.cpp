#include "engine/inputring.h"

#include <chrono>

namespace vantrel {

namespace {
// Stored in place of a refused line. A received line never holds a line
// feed, so the marker cannot be mistaken for text.
constexpr char REFUSED_MARK = '\n';
}  // namespace

template <int Size>
bool LineRing<Size>::putByte(char c) {
    std::unique_lock held(inputLock);
    // A NUL inside a line would end it early in the ring while the line count
    // stays one behind, shifting every later line; it is not text, so it goes.
    if (c == '\0') return true;
    if (c == '\n') {
        heldReturn = false;  // a carriage return before the line feed is part of the line end
        return finishLine(held);
    }
    if (heldReturn) {
        heldReturn = false;
        if (!storeChar(held, '\r')) return false;
    }
    if (c == '\r') {
        heldReturn = true;
        return true;
    }
    return storeChar(held, c);
}

template <int Size>
bool LineRing<Size>::endOfInput() {
    std::unique_lock held(inputLock);
    if (lineLength == 0 && !heldReturn && !refusing) return true;
    heldReturn = false;
    return finishLine(held);
}

template <int Size>
typename LineRing<Size>::Taken LineRing<Size>::takeLine(char (&out)[SIZE]) {
    std::lock_guard held(inputLock);
    if (pendingLines.load() <= 0) return Taken::NOTHING;
    int n = 0;
    while (n < MAX_LINE_LENGTH && inputRing[readPos] != '\0') {
        out[n++] = inputRing[readPos];
        readPos = (readPos + 1) % SIZE;
    }
    out[n] = '\0';
    readPos = (readPos + 1) % SIZE;
    used -= n + 1;
    if (used == 0) readPos = writePos = 0;
    pendingLines.fetch_sub(1);
    roomFreed.notify_all();
    return n == 1 && out[0] == REFUSED_MARK ? Taken::TOO_LONG : Taken::LINE;
}

template <int Size>
bool LineRing<Size>::waitForLine(int timeoutMs) {
    std::unique_lock held(inputLock);
    lineStored.wait_for(held, std::chrono::milliseconds(timeoutMs),
                        [&] { return pendingLines.load() != 0; });
    return pendingLines.load() > 0;
}

template <int Size>
void LineRing<Size>::requestStop() {
    std::lock_guard held(inputLock);
    pendingLines.store(-1);
    roomFreed.notify_all();
    lineStored.notify_all();
}

template <int Size>
bool LineRing<Size>::waitForRoom(std::unique_lock<std::mutex>& held, int n) {
    // Unread text is never overwritten: the reader waits for the main thread
    // to take lines out instead.
    roomFreed.wait(held, [&] { return stopped() || SIZE - used >= n; });
    return !stopped();
}

template <int Size>
void LineRing<Size>::storeByte(char c) {
    inputRing[writePos] = c;
    writePos = (writePos + 1) % SIZE;
    ++used;
}

template <int Size>
bool LineRing<Size>::storeChar(std::unique_lock<std::mutex>& held, char c) {
    if (refusing) return true;
    if (lineLength == MAX_LINE_LENGTH) {
        // The line can never fit together with its terminator: give back what
        // it took and skip the rest of it, so the lines around it stay whole.
        writePos = (writePos - lineLength + SIZE) % SIZE;
        used -= lineLength;
        lineLength = 0;
        refusing = true;
        return true;
    }
    if (!waitForRoom(held, 1)) return false;
    storeByte(c);
    ++lineLength;
    return true;
}

template <int Size>
bool LineRing<Size>::finishLine(std::unique_lock<std::mutex>& held) {
    if (refusing) {
        if (!waitForRoom(held, 2)) return false;
        storeByte(REFUSED_MARK);
        refusing = false;
    } else if (!waitForRoom(held, 1)) {
        return false;
    }
    storeByte('\0');
    lineLength = 0;
    pendingLines.fetch_add(1);
    lineStored.notify_all();
    return true;
}

template class LineRing<512>;
template class LineRing<CONSOLE_RING_SIZE>;

}  // namespace vantrel
