/*
 * Holds the program's two help texts and chooses which way each goes out. The usage text and the
 * version line answer a first argument of --help or --version and are written straight to stdout,
 * while the command list is sent through output like the engine's other replies. The texts are
 * compile-time constants with the version spliced in by the preprocessor, so nothing here depends
 * on engine state or on an earlier call.
 */
#include "engine/usage.h"

#include <cstdio>
#include <cstring>

#include "board/version.h"
#include "engine/console.h"

namespace vantrel {

namespace {

// The pieces form a single string literal, so VANTREL_VERSION_ID has to be a string literal
// itself; the file names in the text then follow the version by themselves. Each line needs its
// own \n, because adjacent literals are joined with nothing between them. A command-line word
// described here is text only: adding one also needs code that acts on it.
constexpr const char* USAGE =
    "Usage: vantrel [-COMMAND [ARGUMENT...]]...\n"
    "       vantrel test GAME-FILE [NUMBER COLOUR]\n"
    "       vantrel speedtest GAME-FILE\n"
    "       vantrel --help | --version\n"
    "\n"
    "A crazyhouse and bughouse engine for interfaces that speak the xboard\n"
    "engine protocol (versions 1 and 2), such as xboard:\n"
    "    /usr/games/xboard -variant crazyhouse -fcp vantrel\n"
    "(from a source tree before installing: -fcp \"$PWD/build/vantrel\")\n"
    "or UCI, when the first line it reads is \"uci\" (UCI_Variant crazyhouse or\n"
    "bughouse; the strong style by default there).\n"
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

// Short enough to read at a console; the manual page has the details.
constexpr const char* COMMAND_LIST =
    "Commands (moves as e2e4, e7e8q, N@f3, O-O or Nf3):\n"
    "  xboard               an interface's first word: its notices and greetings\n"
    "  uci                  as the first word: the UCI protocol for the whole run\n"
    "  protover 2           protocol 2: the engine answers with its features\n"
    "  variant crazyhouse   a new game, the engine black (variant bughouse, reset)\n"
    "  go                   the engine plays the side to move\n"
    "  force                the engine plays neither side\n"
    "  white, black         that side to move, the engine the other\n"
    "  ?                    move now\n"
    "  undo, remove         take back one move, two moves\n"
    "  level M B I          clock of B minutes (or B min:sec), increment I seconds\n"
    "  time N, otim N       the engine's, the opponent's clock in centiseconds\n"
    "  st N, sd N           N seconds a move; a depth limit of N\n"
    "  hard, easy           pondering on, off\n"
    "  post, nopost         thinking lines on, off\n"
    "  analyze, exit, .     analyse the side to move, stop, report (stat01)\n"
    "  hint, bk             a suggested move, the book note\n"
    "  setboard FEN         the position from a FEN (protocol 2); edit ... . too\n"
    "  ping N               pong N, once what came before is done (protocol 2)\n"
    "  playother            the engine takes the side not to move (protocol 2)\n"
    "  usermove M           the move M (protocol 2)\n"
    "  holding [W] [B]      both hands in bughouse, as [PPN] [q]\n"
    "  partner [NAME]       a bughouse partner, or none\n"
    "  ptell TEXT           a message from the partner\n"
    "  tellics WORD         a word for the chess server\n"
    "  result R, resign     the game is over, the interface's side resigns\n"
    "  rating E O           the engine's and the opponent's ratings\n"
    "  learn                load the learn file and learn from results\n"
    "  hash N, memory N     table megabytes (memory keeps the learn tables)\n"
    "  cores N, threads N   search threads of the strong style\n"
    "  style classic|strong the search and evaluation of the next searches\n"
    "  evalfile PATH        load another evaluation network for the strong style\n"
    "  evaluation classic|network  the strong style's evaluation (network)\n"
    "  personality FILE     a personality file, one chosen at each new game\n"
    "  nullreduct capext checkext forceext qvalue rvalue bvalue nvalue bcfactor\n"
    "  nkfactor defactor N  search and evaluation parameters\n"
    "  quit                 save what was learned and end\n"
    "  help                 this list; the manual page tells more\n";

}  // namespace

// The whole list goes out in one call, its line ends already inside the text.
void sendCommandList() { output(COMMAND_LIST); }

// True means that the request has been answered in full; ending the program is left to the caller.
// Only the first argument is looked at, and it must match exactly: "vantrel --help" prints the
// usage, while "vantrel -hash 64 --help" and "vantrel -help" both give false.
bool answerInformationRequest(int argc, char** argv) {
    // With no argument after the program name argv[1] is a null pointer, or not there at all when
    // argc is 0, and strcmp must not be given either.
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        // fputs takes the text as it is, so a percent sign added to it later would need no
        // doubling, and it adds no line end of its own.
        std::fputs(USAGE, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        // The same macro supplies the version in the "id name" reply to uci, so the two agree.
        std::fputs("Vantrel " VANTREL_VERSION_ID "\n", stdout);
        return true;
    }
    // Modes such as "test" and groups such as "-hash 64" end up here, with argv left untouched for
    // whoever reads it next.
    return false;
}

}  // namespace vantrel
