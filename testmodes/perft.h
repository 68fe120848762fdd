// Counting the leaves of the legal-move tree: the move generator's proof and
// its first benchmark. Shared by vantrel-perft and the tests.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

namespace vantrel {

std::uint64_t perft(Board& b, int depth);

// One reference case: rules, both hands, depth, expected count, moves from the start.
struct PerftCase {
    bool crazyhouse = true;
    std::string holding;  // "-" or "[PPN][q]"
    int depth = 0;
    std::uint64_t nodes = 0;
    std::string moves;
};

// Parses "VARIANT HOLDING DEPTH NODES MOVE..."; false for comments, blanks and malformed lines.
bool parsePerftCase(const std::string& line, PerftCase& out);

// Puts GameBoard into the case's position: new game, rules, hands, then the moves.
// On failure returns false with a reason (an unknown or illegal move, a bad hand).
bool setupPerftPosition(const PerftCase& c, std::string& error);

// Sets both hands from "[white][black]" letters (PRNBQ, any case); false if malformed.
bool setHoldingsFromBrackets(Board& b, const std::string& text);

}  // namespace vantrel
