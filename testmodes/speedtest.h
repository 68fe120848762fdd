// The speed-test mode: rates of make/unmake, the static evaluation and the
// quiet-move generator over the positions of board A of a game file.
#pragma once

namespace vantrel {

// argv: program name, "speedtest", game file. 0 after the timings, 1 after
// the usage text or when the file cannot be opened.
int runSpeedTest(int argc, char** argv);

}  // namespace vantrel
