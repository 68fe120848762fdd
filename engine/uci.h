// The UCI protocol beside the xboard console. It is chosen when the first
// line from the interface is "uci" and spoken for the rest of the run; an
// interface that speaks xboard, or nothing, never meets it.
#pragma once

namespace vantrel {

bool uciActive();

// Answers "uci" (names, options, "uciok") and turns the console over to UCI.
void startUci();

// One line from the interface while UCI is spoken; also from inside a
// search, where only isready, stop, ponderhit and quit act at once and the
// lines that need the search to end wait for it.
void uciCommand(const char* line);

// A pass of the main loop in UCI: settings take effect and a "go" that has
// arrived is searched, up to its "bestmove".
void runUciStep();

}  // namespace vantrel
