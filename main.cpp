// Process entry: the start-up every mode shares, then a test mode or play mode.
#include <cstring>

#include "engine/startup.h"
#include "engine/usage.h"
#include "testmodes/speedtest.h"
#include "testmodes/testmode.h"

int main(int argc, char** argv) {
    // Asked about itself, the program answers before it starts up or writes a log.
    if (vantrel::answerInformationRequest(argc, argv)) return 0;
    const bool testMode = argc > 1 && std::strcmp(argv[1], "test") == 0;
    const bool speedTest = argc > 1 && std::strcmp(argv[1], "speedtest") == 0;
    vantrel::initialize();
    // A mode that could not run (usage text, unreadable game file) ends with
    // status 1, so a script sees the failure.
    if (testMode) return vantrel::runTestMode(argc, argv);
    if (speedTest) return vantrel::runSpeedTest(argc, argv);
    vantrel::runCommandLineGroups(argc, argv);
    vantrel::runMainLoop();
}
