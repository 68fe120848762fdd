// Opening books for the arena: EPD positions a few plies from the start,
// turned into the moves that reach them, so that every engine gets the
// opening as moves from the start position, whatever it knows of FEN.
#pragma once

#include <string>
#include <vector>

namespace vantrel::arena {

// Coordinate moves from the start position (crazyhouse rules) that reach the
// position of the EPD line (board with holdings in brackets, side, castling,
// en passant). Empty with an error text when the line cannot be read or no
// sequence of at most maxPlies plies reaches it.
std::vector<std::string> lineToPosition(const std::string& epd, int maxPlies, std::string& error);

// The positions of an EPD file (its non-blank lines), in file order; false
// with an error text when the file cannot be read or holds no position.
bool readEpdFile(const std::string& path, std::vector<std::string>& lines, std::string& error);

}  // namespace vantrel::arena
