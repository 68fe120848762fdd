// What the program says about itself: asked on the command line, before any
// start-up, the usage summary and the version; asked at the console ("help"),
// the list of commands.
#pragma once

namespace vantrel {

// Prints the usage for "--help" or the name and version for "--version" as
// the first argument; false (and nothing printed) for any other arguments.
bool answerInformationRequest(int argc, char** argv);

// The "help" reply: every command on a line of its own, through output.
void sendCommandList();

}  // namespace vantrel
