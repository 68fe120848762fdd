// Process entry: the start-up every mode shares, then play mode.
#include "engine/startup.h"

int main(int argc, char** argv) {
    // The test mode and the speed test ("test", "speedtest" as first
    // argument) hand over here after initialize and return 0.
    vantrel::initialize();
    vantrel::runCommandLineGroups(argc, argv);
    vantrel::runMainLoop();
}
