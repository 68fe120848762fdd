// vantrel-arena: referees crazyhouse matches of two engines (xboard or UCI)
// and bughouse matches of four xboard engines, writes the game records and a
// log of every line.
//   vantrel-arena [OPTIONS] ENGINE1 ENGINE2
//   vantrel-arena --bughouse [OPTIONS] ENGINE1 ENGINE2 ENGINE3 ENGINE4
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/arena/arenalog.h"
#include "tools/arena/openings.h"
#include "tools/arena/referee.h"
#include "tools/plural.h"

using namespace vantrel::arena;

namespace {

// Turns a command line into one MatchConfig and hands it to runMatch, which plays the games. The
// option loop fills the config and a few local values; checks that depend on several options at
// once wait until the loop has ended, so options may come in any order. Engine commands are then
// resolved, and the log and event stream are opened, before the signal handlers go in and the
// match starts. A bad command line or an unresolvable engine command exits with 2, a file or
// opening that cannot be used with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: vantrel-arena [OPTIONS] ENGINE1 ENGINE2\n"
                 "       vantrel-arena --bughouse [OPTIONS] ENGINE1 ENGINE2 ENGINE3 ENGINE4\n"
                 "Each ENGINE is a command line run through /bin/sh. In bughouse ENGINE1 and\n"
                 "ENGINE2 are partners (white on board A, black on board B) against ENGINE3\n"
                 "and ENGINE4; colours swap every other game.\n"
                 "  --games N            games to play (2)\n"
                 "  --time BASE[+INC]    clock of each side and increment, in seconds (60+0)\n"
                 "  --max-moves N        moves of each side on a board before a draw (150; 0 = none)\n"
                 "  --max-ptells N       partner tells relayed per engine and game (200)\n"
                 "  --name NAME          names the next engine in order (repeatable)\n"
                 "  --uci N              engine N (1 or 2) speaks UCI; crazyhouse only (repeatable)\n"
                 "  --pgn FILE           game records, appended (arena.pgn, or arena.bpgn)\n"
                 "  --board-pgn FILE     bughouse: each board's game as PGN too, appended\n"
                 "  --log FILE           time-stamped log of every line (arena.log)\n"
                 "  --events FILE        one JSON line per game start, move, partner tell, other\n"
                 "                       tellics line and game end\n"
                 "                       (/dev/fd/N: a descriptor the arena was given)\n"
                 "  --workdir DIR        run each engine in DIR/NAME\n"
                 "  --feature-timeout MS wait for an engine's protocol features (2000)\n"
                 "  --ponder             let the engines think on their opponents' time\n"
                 "  --openings FILE      crazyhouse: EPD positions; each is played twice, colours\n"
                 "                       swapped, reached by moves from the start position\n"
                 "  --first-opening N    start with the Nth position of the file (1)\n"
                 "SIGTERM or SIGINT ends the game in progress as unfinished (*), recorded.\n");
    return 2;
}

// Whole decimal number within [low, high]; false for anything else.
bool readNumber(const char* text, long low, long high, long& out) {
    // errno is cleared first because strtol reports overflow only through it and leaves an older
    // value alone on success. An empty text leaves end at text, and "12x" leaves it at the x, so
    // both are refused. out is written even when the result is false, so callers must not use it
    // then.
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && out >= low && out <= high;
}

bool readTimeControl(const char* text, MatchConfig& config) {
    char* end = nullptr;
    // "60+0.5" reads 60, stops at the plus sign, then reads 0.5, giving baseMs 60000 and
    // incrementMs 500. A plain "60" leaves the increment at zero.
    const double base = std::strtod(text, &end);
    double increment = 0;
    if (end == text || base <= 0 || base > 86400) return false;
    if (*end == '+') {
        const char* inc = end + 1;
        increment = std::strtod(inc, &end);
        if (end == inc || increment < 0 || increment > 3600) return false;
    }
    // end now points past the last number read, so trailing text such as "60s" is refused. The
    // config is written only after this check and stays untouched on failure.
    if (*end != '\0') return false;
    config.baseMs = int(base * 1000);
    config.incrementMs = int(increment * 1000);
    return true;
}

// The game in progress ends as unfinished and is recorded; a second signal ends the arena at once.
void stopOnSignal(int signalNumber) {
    requestStop();
    // Restores the default action for this signal number alone; the other signal keeps its
    // handler.
    std::signal(signalNumber, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
    MatchConfig config;
    std::string logPath = "arena.log";
    std::string pgnPath;
    std::string eventsPath;
    std::vector<std::string> names;
    std::string bookPath;
    long firstOpening = 1;
    std::vector<int> uciEngines;
    int i = 1;
    // Stops at the first argument without a leading "--", leaving i on the first engine command.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        long n = 0;
        // The two flags are tested before hasValue because they take no argument. Branches that
        // use a value also advance i past it. A value that fails its range check makes its branch
        // false, so the option falls through to the final usage().
        if (option == "--bughouse") config.bughouse = true;
        else if (option == "--ponder") config.ponder = true;
        else if (!hasValue) return usage();
        else if (option == "--games" && readNumber(argv[i + 1], 1, 100000, n)) config.games = int(n), ++i;
        else if (option == "--time" && readTimeControl(argv[i + 1], config)) ++i;
        else if (option == "--max-moves" && readNumber(argv[i + 1], 0, 500, n)) config.maxMoves = int(n), ++i;
        else if (option == "--max-ptells" && readNumber(argv[i + 1], 0, 100000, n)) config.maxPtells = int(n), ++i;
        else if (option == "--feature-timeout" && readNumber(argv[i + 1], 0, 60000, n))
            config.featureTimeoutMs = int(n), ++i;
        else if (option == "--name") names.push_back(argv[++i]);
        else if (option == "--uci" && readNumber(argv[i + 1], 1, 4, n)) uciEngines.push_back(int(n)), ++i;
        else if (option == "--pgn") pgnPath = argv[++i];
        else if (option == "--log") logPath = argv[++i];
        else if (option == "--board-pgn") config.boardPgnPath = argv[++i];
        else if (option == "--events") eventsPath = argv[++i];
        else if (option == "--workdir") config.workdir = argv[++i];
        else if (option == "--openings") bookPath = argv[++i];
        else if (option == "--first-opening" && readNumber(argv[i + 1], 1, 1000000, firstOpening)) ++i;
        else return usage();
    }
    const int engines = config.bughouse ? 4 : 2;
    // Every argument left over must be an engine command. Fewer names than engines is fine, as the
    // missing ones start out empty.
    if (argc - i != engines || int(names.size()) > engines) return usage();
    for (int k = 0; k < engines; ++k)
        config.engines.push_back({argv[i + k], k < int(names.size()) ? names[std::size_t(k)] : "", false});
    // The parser accepts 1 to 4 without knowing the kind of match, so the real limit is applied
    // here: "--uci 3" is refused for a two-engine match.
    for (int k : uciEngines) {
        // Partners talk through the xboard protocol only.
        if (config.bughouse || k > engines) return usage();
        config.engines[std::size_t(k - 1)].uci = true;
    }
    nameEngines(config);
    if (!bookPath.empty()) {
        if (config.bughouse) return usage();
        std::vector<std::string> epd;
        std::string error;
        if (!vantrel::arena::readEpdFile(bookPath, epd, error)) {
            std::fprintf(stderr, "vantrel-arena: %s\n", error.c_str());
            return 1;
        }
        // Only the positions this match plays are turned into moves.
        for (int pair = 0; pair < (config.games + 1) / 2; ++pair) {
            // Two games share one opening, so 5 games need 3, the last played once. The index
            // wraps at the end of the file: with 5 positions and --first-opening 4, the pairs take
            // indices 3, 4 and 0.
            const std::size_t k = std::size_t(firstOpening - 1 + pair) % epd.size();
            std::vector<std::string> line = vantrel::arena::lineToPosition(epd[k], 6, error);
            // An empty line is a failure only when an error text comes with it; otherwise it is
            // kept as an opening without moves.
            if (line.empty() && !error.empty()) {
                // k counts from zero, so k + 1 gives the position's number as --first-opening
                // counts it.
                std::fprintf(stderr, "vantrel-arena: %s:%zu: %s\n", bookPath.c_str(), k + 1, error.c_str());
                return 1;
            }
            config.openings.push_back(std::move(line));
        }
    }
    std::string commandError;
    // Done before the log is opened, so a bad engine command ends the run without touching the log
    // file.
    if (!resolveEngineCommands(config, commandError)) {
        std::fprintf(stderr, "vantrel-arena: %s\n", commandError.c_str());
        return 2;
    }
    // The default name depends on the kind of match, which is known only once all options are
    // read.
    config.pgnPath = pgnPath.empty() ? (config.bughouse ? "arena.bpgn" : "arena.pgn") : pgnPath;

    ArenaLog log;
    if (!log.open(logPath)) {
        std::fprintf(stderr, "vantrel-arena: cannot write %s: %s\n", logPath.c_str(), std::strerror(errno));
        return 1;
    }
    // Declared in main's own scope because the config keeps a bare pointer to it, which must stay
    // valid until runMatch returns.
    EventStream events;
    if (!eventsPath.empty()) {
        std::string error;
        if (!events.open(eventsPath, error)) {
            std::fprintf(stderr, "vantrel-arena: %s\n", error.c_str());
            return 1;
        }
        config.events = &events;
    }
    std::printf("%s match, %d %s at %g+%g s: records in %s, log in %s\n",
                config.bughouse ? "Bughouse" : "Crazyhouse", config.games, vantrel::plural(config.games, "game", "games"),
                config.baseMs / 1000.0,
                config.incrementMs / 1000.0, config.pgnPath.c_str(), logPath.c_str());
    // Until here either signal has its inherited effect; from here on the first one asks the match
    // to stop.
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    runMatch(config, log, stdout);
    // Zero says that the match was run, not how its games ended.
    return 0;
}
