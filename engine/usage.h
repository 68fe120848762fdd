// What the program says about itself when asked on the command line, before
// any start-up: the usage summary and the version.
#pragma once

namespace vantrel {

// Prints the usage for "--help" or the name and version for "--version" as
// the first argument; false (and nothing printed) for any other arguments.
bool answerInformationRequest(int argc, char** argv);

}  // namespace vantrel
