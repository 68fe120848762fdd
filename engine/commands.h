// The command interpreter: every input line, configuration line and
// command-line group reaches the engine through executeCommand.
#pragma once

namespace vantrel {

// Interprets one line; may not return ("quit", "exit").
void executeCommand(const char* line);

}  // namespace vantrel
