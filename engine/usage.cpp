#include "engine/usage.h"

#include <cstdio>
#include <cstring>

#include "board/version.h"

namespace vantrel {

namespace {

constexpr const char* USAGE =
    "Usage: vantrel [-COMMAND [ARGUMENT...]]...\n"
    "       vantrel test GAME-FILE [NUMBER COLOUR]\n"
    "       vantrel speedtest GAME-FILE\n"
    "       vantrel --help | --version\n"
    "\n"
    "A crazyhouse and bughouse engine for interfaces that speak the xboard\n"
    "engine protocol (versions 1 and 2), such as xboard:\n"
    "    xboard -variant crazyhouse -fcp vantrel\n"
    "\n"
    "Modes:\n"
    "  (none)     play: commands on standard input, replies on standard output\n"
    "  test       replay board A of a bughouse game file (BPGN) and print the move\n"
    "             the engine would choose after each move, or only in the position\n"
    "             NUMBER COLOUR (12 BLACK: after white's twelfth move)\n"
    "  speedtest  time make/unmake, evaluation and move generation on that game\n"
    "\n"
    "Command-line groups: each -COMMAND with the arguments after it runs as one\n"
    "command after the configuration file, for example\n"
    "    vantrel -hash 64 -personality aggressive.txt\n"
    "Among them:\n"
    "  -style strong   the strong search and evaluation instead of the classic ones\n"
    "  -threads N      N threads for the strong style's searches (1 by default)\n"
    "  -hash MB        transposition table size in megabytes (16 by default)\n"
    "\n"
    "Files (VERSION is " VANTREL_VERSION_ID "):\n"
    "  vt-VERSION.txt  log of every line sent and received, new at each start,\n"
    "                  in the working directory\n"
    "  vt-VERSION.ini  configuration: command lines run at start-up, looked for\n"
    "                  in $DB_DIRECTORY, the working directory, then $HOME\n"
    "  vt-VERSION.bin  learn table in the working directory: created by the\n"
    "                  \"learn\" command, saved at \"quit\" or when the input ends\n"
    "\n"
    "Every command is listed in the manual page: man vantrel\n";

}  // namespace

bool answerInformationRequest(int argc, char** argv) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs("Vantrel " VANTREL_VERSION_ID "\n", stdout);
        return true;
    }
    return false;
}

}  // namespace vantrel
