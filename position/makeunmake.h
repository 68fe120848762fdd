// Playing a move on a Board and taking it back, for both rule variants, with
// every derived field kept incrementally. Each Board carries its rule pair.
#pragma once

#include "board/occupancy.h"

namespace vantrel {

void useBughouseRules(Board& b);
void useCrazyhouseRules(Board& b);
bool usesCrazyhouseRules(const Board& b);

int makeBughouse(Board& b, Move m);
void unmakeBughouse(Board& b);
int makeCrazyhouse(Board& b, Move m);
void unmakeCrazyhouse(Board& b);

// The hashKey that make(m) will leave, computed without changing b: lets a
// caller fetch the child's table entry while the move is still being made.
std::uint64_t keyAfterMove(const Board& b, Move m);

void makeNullMove(Board& b);
void unmakeNullMove(Board& b);

// Primitives; each returns the attack set of the piece (empty without att).
Bitboard putPiece(Board& b, Color c, PieceType t, Square s, bool hash, bool att);
Bitboard removePiece(Board& b, Color c, PieceType t, Square s, bool hash, bool att);
Bitboard replacePiece(Board& b, Color rc, PieceType rt, Color nc, PieceType nt, Square s, bool hash,
                      bool att);
void movePiece(Board& b, Color c, PieceType t, Square from, Square to, bool hash, bool att);
Bitboard addPieceAttacks(Board& b, Color c, PieceType t, Square s);
Bitboard removePieceAttacks(Board& b, Color c, PieceType t, Square s);
// setSquareBits and clearSquareBits: board/occupancy.h.

}  // namespace vantrel
