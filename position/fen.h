// Positions given from outside the game: a FEN text as interfaces and
// opening books write it for drop games, or a piece-by-piece set-up, checked
// and turned into a whole Board. The protocol layer owns the commands.
#pragma once

#include <string>

#include "board/types.h"

namespace vantrel {

// A position before it becomes a Board: what a FEN or an edit block says.
struct PositionSetup {
    PieceType piece[64] = {};  // EMPTY where nothing stands
    Color color[64] = {};
    Bitboard promoted = 0;  // pieces that were pawns once ("~" in a FEN)
    int holdings[2][7] = {};
    Color sideToMove = WHITE;
    std::uint8_t castleRights[2][2] = {};  // [colour][0 queen side, 1 king side]
    int epSquare = NO_EP;
};

// The piece a FEN letter names, either colour (EMPTY for any other character).
PieceType pieceOfLetter(char c);

// Reads "BOARD[HAND] SIDE CASTLING EP [HALFMOVES [MOVE]]", the hand either in
// brackets after the board or as a ninth rank after a slash ("-" or nothing
// for empty hands). Castling takes KQkq (or the corner files HAha). Returns
// nullptr, or the reason the text is no position.
const char* readFen(const char* text, PositionSetup& setup);

// Returns nullptr when setup is a position the engine can play from, else the
// reason: not one king a side, pawns on the first or last rank, more than
// MAX_HOLDING of a kind in hand, the side not to move in check, a castling
// right without its king and rook, an en-passant square no pawn just passed.
// Only then is b changed: the position at ply 1 with every derived field
// formed from scratch; b's rules, clocks and engine colour stay as they were.
const char* setPosition(Board& b, const PositionSetup& setup);

// The set-up of a Board at rest, as setPosition would take it back.
PositionSetup setupOf(const Board& b);
// The FEN readFen reads back to the same set-up: hands in brackets, "~" after
// promoted pieces, the move counters as "0 1".
std::string fenOf(const PositionSetup& s);

// The rights a set-up position is taken to have: each king and rook on its
// home squares may castle.
void castlingFromPlacement(PositionSetup& setup);

}  // namespace vantrel
