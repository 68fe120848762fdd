// The arena's event stream: one JSON object a line, written as the referee
// decides each thing (a game's start, every move, every partner tell and
// other tellics line, the end), for a program that shows the games as they
// are played.
#pragma once

#include <cstdio>
#include <string>

#include "board/types.h"

namespace vantrel::arena {

class EventStream {
public:
    EventStream() = default;
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // A file path, or /dev/fd/N for a descriptor the arena was started with
    // (a pipe from the program that reads the events). False with the reason.
    bool open(const std::string& path, std::string& error);
    // One event; fields is the inside of the object after its "type".
    void write(const std::string& type, const std::string& fields);

private:
    std::FILE* file = nullptr;
};

// The text as a quoted JSON string.
std::string jsonText(const std::string& text);

// The position in FEN with the holdings in brackets (white's then black's
// letters) and "~" after pieces that were pawns, as crazyhouse interfaces write it.
std::string boardFen(const Board& b, Bitboard promotedMarks);

}  // namespace vantrel::arena
