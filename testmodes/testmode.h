// The test mode: replays board A of a game file on the game board and asks
// the engine for its move in every position or in one chosen position.
#pragma once

namespace vantrel {

// argv: program name, "test", game file, optional position number, optional
// colour ("BLACK" or any other word for white). 0 after the replay, 1 after
// the usage text or when the file cannot be opened.
int runTestMode(int argc, char** argv);

}  // namespace vantrel
