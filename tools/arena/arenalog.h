// The arena's time-stamped log: every line sent to and received from each
// engine, and the referee's own notes, one line each, flushed as written.
#pragma once

#include <cstdio>
#include <string>

namespace vantrel::arena {

// Directions: '>' sent to the engine, '<' its standard output, '!' its
// standard error, '#' a note of the referee.
class ArenaLog {
public:
    ArenaLog() = default;
    ~ArenaLog();
    ArenaLog(const ArenaLog&) = delete;
    ArenaLog& operator=(const ArenaLog&) = delete;

    // Empty path: no log. False when the file cannot be written.
    bool open(const std::string& path);
    void line(const std::string& who, char direction, const std::string& text);
    void note(const std::string& text) { line("arena", '#', text); }

private:
    std::FILE* file = nullptr;
};

// Seconds since the arena started, on the wall clock the referee's clocks use.
double arenaSeconds();

}  // namespace vantrel::arena
