// Binary tests of play: the engine started with its random parameters fixed,
// a referee board that checks the moves it sends, and the processor time the
// engine has used.
#pragma once

#include <initializer_list>
#include <string>

#include "board/types.h"
#include "tests/engineprocess.h"

namespace vantrel {

// -nullreduct 2 -nkfactor 8 -bcfactor 5 -defactor 2
EngineProcess::Options fixedParameters();

// True when move (engine notation) is legal after the moves from the start.
bool legalAfter(bool crazyhouse, std::initializer_list<std::string> moves, const std::string& move);

// A referee board for whole games.
class Referee {
public:
    explicit Referee(bool crazyhouse);
    // Plays the move if it is legal; false (and nothing played) otherwise.
    bool play(const std::string& move);
    bool sideToMoveIsMated();
    bool sideToMoveHasNoMove();
    Color sideToMove() const;
    int ply() const;
    Board& board();
};

// User and system time of the engine processes this test started, in milliseconds.
long childCpuMilliseconds();

// Waits for the next line of the engine's output that starts with prefix,
// scanning from offset, and returns the rest of that line (offset moves past
// it); an empty text when none comes in time.
std::string nextLine(EngineProcess& engine, std::size_t& offset, const std::string& prefix, int timeoutMs);

}  // namespace vantrel
