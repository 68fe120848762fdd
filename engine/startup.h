// Process start-up shared by every mode, the command-line groups, and the
// endless main loop of play mode.
#pragma once

namespace vantrel {

void initialize();

// Each "-word args..." group of the arguments after the program name runs
// as one command, left to right.
void runCommandLineGroups(int argc, char** argv);

// One pass of the main loop without its pause and poll: the game-end notice
// and what the engine does on either side's turn.
void runMainLoopStep();
[[noreturn]] void runMainLoop();

}  // namespace vantrel
