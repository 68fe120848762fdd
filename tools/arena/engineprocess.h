// A chess engine running as a child process of the arena, spoken to line by
// line over three pipes. Owned by the arena; the referee drives it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel::arena {

// Longer lines are cut here: a peer that never ends its line cannot grow the buffer.
inline constexpr std::size_t MAX_ENGINE_LINE = 8192;

// One output stream of the engine, split into lines.
struct LineStream {
    int fd = -1;
    std::string pending;     // text after the last line end
    bool discarding = false; // inside an over-long line: drop until its end
    bool closed = true;
};

struct EngineProcess {
    pid_t pid = -1;
    int toEngine = -1;  // the engine's standard input
    LineStream out;     // its standard output: the protocol
    LineStream err;     // its standard error: logged only
    bool reaped = false;
    int exitStatus = 0;  // as waitpid reports it, once reaped
};

// Runs `command` through /bin/sh in workdir (empty: the current folder) in a
// process group of its own, so that the whole group can be stopped.
bool startEngine(EngineProcess& e, const std::string& command, const std::string& workdir,
                 std::string& error);

// Writes one line; false when the engine is gone or no longer reads its input.
bool sendLine(EngineProcess& e, const std::string& line);

// Reads what the stream has (call after poll reports it readable) and appends
// its complete lines to `lines`; the stream is marked closed at its end.
void readLines(LineStream& s, std::vector<std::string>& lines);

// True once the process has ended (it is not reaped yet, so its group can still be killed).
bool engineHasExited(EngineProcess& e);

// Waits up to graceMs for the engine to end by itself (after "quit"), then
// kills its process group and reaps it. Safe to call more than once.
void stopEngine(EngineProcess& e, int graceMs);

}  // namespace vantrel::arena
