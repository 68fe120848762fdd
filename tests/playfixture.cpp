/*
 * Supports tests that play against the engine process: it judges the engine's moves with the
 * program's own rules code, adds up the processor time of engine children, and picks lines out of
 * the engine's output. Every Referee works on the one board kept here, so constructing another, as
 * legalAfter does, restarts the game for those that already exist.
 */
#include "tests/playfixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/notation.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/boardfixture.h"

namespace vantrel {

namespace {

Board refereeBoard;
Move refereeList[MOVE_LIST_CAPACITY];

}  // namespace

EngineProcess::Options fixedParameters() {
    EngineProcess::Options options;
    options.args = {"-nullreduct", "2", "-nkfactor", "8", "-bcfactor", "5", "-defactor", "2"};
    return options;
}

Referee::Referee(bool crazyhouse) {
    startTestGame(crazyhouse);
    copyBoard(GameBoard, refereeBoard);
}

// A move that does not parse or is illegal returns false and leaves the board as it was, so the
// caller may try another.
bool Referee::play(const std::string& move) {
    const Move m = parseMove(refereeBoard, move.c_str());
    if (!isMove(m) || !isLegalMove(refereeBoard, m)) return false;
    make(refereeBoard, m);
    return true;
}

bool Referee::sideToMoveIsMated() { return isCheckmate(refereeBoard) != 0; }
bool Referee::sideToMoveHasNoMove() { return legalMoves(refereeBoard, refereeList) == 0; }
Color Referee::sideToMove() const { return refereeBoard.sideToMove; }
int Referee::ply() const { return refereeBoard.ply; }
Board& Referee::board() { return refereeBoard; }

bool legalAfter(bool crazyhouse, std::initializer_list<std::string> moves, const std::string& move) {
    Referee referee(crazyhouse);
    for (const std::string& m : moves)
        if (!referee.play(m)) return false;
    return referee.play(move);
}

long childCpuMilliseconds() {
    const long ticks = sysconf(_SC_CLK_TCK);
    long total = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name may hold blanks; the fields after it are plain numbers.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(vantrel)") == std::string::npos) continue;
        // Skipping the bracket and the blank after it lands on the state. The parent's id follows,
        // then nine fields that are passed over, then user and system time in clock ticks: at 100
        // ticks a second, 15 ticks make 150 ms.
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        long ppid = 0, skip = 0, utime = 0, stime = 0;
        fields >> state >> ppid;
        for (int i = 0; i < 9; ++i) fields >> skip;
        fields >> utime >> stime;
        if (ppid == getpid()) total += (utime + stime) * 1000 / ticks;
    }
    closedir(proc);
    return total;
}

std::string nextLine(EngineProcess& engine, std::size_t& offset, const std::string& prefix, int timeoutMs) {
    const std::string wanted = "\n" + prefix;
    for (int waited = 0;; waited += 20) {
        const std::string& out = engine.stdoutText();
        // Steps back one character, because the newline that ended the previous line must also
        // match as the start of this one. With "\nmove e2e4\n" and the prefix "move ", the result
        // is "e2e4" and offset becomes 11, so the next search starts at index 10.
        const std::size_t from = offset == 0 ? 0 : offset - 1;
        const std::size_t at = out.find(wanted, from);
        if (at != std::string::npos) {
            const std::size_t end = out.find('\n', at + wanted.size());
            // A line still without its newline may be half written, so it is left for a later
            // round.
            if (end != std::string::npos) {
                offset = end + 1;
                return out.substr(at + wanted.size(), end - at - wanted.size());
            }
        }
        if (waited >= timeoutMs || !engine.running()) return "";
        // A text that never comes: the call only reads what the engine wrote meanwhile.
        engine.waitFor("\x01", 20);
    }
}

}  // namespace vantrel
