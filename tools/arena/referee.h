// The arena's referee: plays crazyhouse games between two engines (xboard or UCI) and
// bughouse games between four (two boards, partners on opposite boards), each
// board on the project's own rules code with its own clocks, and adjudicates
// mate, time, illegal moves, crashes, resignations and a move limit.
#pragma once

#include <string>
#include <vector>

#include "tools/arena/arenalog.h"
#include "tools/arena/events.h"

namespace vantrel::arena {

struct EngineSpec {
    std::string command;  // run through /bin/sh
    std::string name;     // handle in the records and in "partner" lines
    // Speaks UCI instead of xboard (crazyhouse only): it is given the whole
    // game with every "go", and ponders on the move its bestmove names.
    bool uci = false;
};

struct MatchConfig {
    bool bughouse = false;
    // Crazyhouse: two engines, alternating colours. Bughouse: four; engines 1
    // and 2 are one team (white on board A and black on board B, colours
    // swapped every other game), engines 3 and 4 the other.
    std::vector<EngineSpec> engines;
    int games = 2;
    int baseMs = 60000;      // clock of every side at the start
    int incrementMs = 0;     // added after each move
    int maxMoves = 150;      // moves of each side on a board before a draw; 0 = no limit
    int maxPtells = 200;     // partner tells relayed per engine and game
    int featureTimeoutMs = 2000;  // how long a protocol-1 engine is given to answer "protover"
    int quitGraceMs = 2000;  // after "quit", before the engine is killed
    bool ponder = false;     // "hard" instead of "easy"
    std::string workdir;     // when set, each engine runs in workdir/NAME
    std::string pgnPath;     // game records are appended here when set
    // Bughouse: each board's game as a PGN record of its own, appended here when set.
    std::string boardPgnPath;
    EventStream* events = nullptr;  // every start, move, partner tell and end, when set
    // Crazyhouse openings as coordinate moves from the start position; game
    // pair k (rounds 2k+1 and 2k+2, colours swapped) plays openings[k % size].
    std::vector<std::vector<std::string>> openings;
};

// Counts of protocol faults an engine showed in one game or a whole match.
struct ProtocolFaults {
    int rejectedLegalMoves = 0;  // "Illegal move" about a move we relayed
    int errorLines = 0;          // "Error (...)" lines
    int illegalMoves = 0, timeForfeits = 0, crashes = 0;
};

struct GameOutcome {
    // From the side of white (white on board A in bughouse): "1-0", "0-1", "1/2-1/2".
    std::string result;
    std::string reason;          // "Black mates", "White B forfeits on time", ...
    std::vector<double> points;  // per engine of the configuration
    std::vector<ProtocolFaults> faults;  // per engine
    std::string record;          // PGN or BPGN text of the game
    std::string boardRecords;    // bughouse: board A's and board B's games in PGN
};

// Plays game number `round` (1-based; even rounds swap the colours).
GameOutcome playGame(const MatchConfig& config, int round, ArenaLog& log);

struct MatchSummary {
    std::vector<double> points;  // per engine
    std::vector<ProtocolFaults> faults;
    int games = 0;
};

// Plays config.games games, appends the records to config.pgnPath, writes one
// line per game and the final score to `report`.
MatchSummary runMatch(const MatchConfig& config, ArenaLog& log, std::FILE* report);

// Ends the game being played as unfinished ("*"), its record written, and
// plays no more games. Only sets a flag, so a signal handler may call it.
void requestStop();

// Fills in missing engine names: the command's program name, made unique with
// the engine's number when two would be the same.
void nameEngines(MatchConfig& config);

// Each engine runs in a working folder of its own, so a relative path in
// its command ("build/vantrel") is made absolute against the arena's own
// folder. False, with the reason, when the program of a command is neither
// such a file nor found on PATH.
bool resolveEngineCommands(MatchConfig& config, std::string& error);

}  // namespace vantrel::arena
