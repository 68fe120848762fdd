// The console: output to the interface with its log, the input reader thread,
// the polls through which input lines reach the command interpreter (also
// from inside a running search), and the orderly shutdown.
#pragma once

#include "search/enginecalls.h"

namespace vantrel {

// Every line the engine reads (console, command file) has at most this many
// characters besides its line end; a longer one is refused whole with the reply.
inline constexpr int MAX_INPUT_LINE = 511;
inline constexpr const char* LINE_TOO_LONG_REPLY = "Error (line too long): ignored\n";

// Opens the log in the working directory, truncating it; logging stays off
// if it cannot be created. Past LOG_LIMIT_BYTES it starts afresh.
void openLog();
inline constexpr long long LOG_LIMIT_BYTES = 16LL << 20;

// output, pollInput and pollInputDuringSearch: board/enginecalls.h.
void waitForInput();  // until at least one line has been handled

// interruptSearch: search/searchcontrol.h.

// From now on the end of standard input ends the session as "quit" does,
// once every line received before it has been handled. Play mode only: the
// test modes read no commands and run to their end.
void quitAtEndOfInput();
// Sleeps at most ms milliseconds, less when an input line arrives meanwhile.
void pauseForInput(int ms);

[[noreturn]] void shutdownAndExit();

}  // namespace vantrel
