// Pseudo-legal move generators for the side to move. Each writes Move words
// from the given list position, sets bit 23 in the word after its last move
// and returns the count. Callers provide MOVE_LIST_WORDS words.
#pragma once

#include "board/history.h"
#include "board/types.h"

namespace vantrel {

// Shared building blocks; each returns the list position after its last move.
Move* emitMoves(Move* list, int from, PieceType p, Bitboard targets);
Move* pawnMovesToWhite(const Board& b, Move* list, Bitboard targets, PieceType promo);
Move* pawnMovesToBlack(const Board& b, Move* list, Bitboard targets, PieceType promo);
Move* pawnCapturesWhite(const Board& b, Move* list, Bitboard targets);
Move* pawnCapturesBlack(const Board& b, Move* list, Bitboard targets);
// King side, then queen side, when the king is not in check and its path is free and safe.
Move* castlingMoves(const Board& b, Move* list);

// Captures (en passant included) and queen/knight promotions.
int generateCaptures(const Board& b, Move* list);
// Rook and bishop promotions: only the legal-move list uses them.
int generateUnderPromotions(const Board& b, Move* list);
// Non-capturing, non-promoting moves, drops and castling, the preferred
// targets of order first; without an order, the main search worker's.
int generateQuietMoves(const Board& b, Move* list, const MoveHistory& order);
int generateQuietMoves(const Board& b, Move* list);
// In check only: captures of a single checker and king captures.
int generateEvasionCaptures(Board& b, Move* list);
// In check only: interpositions by moves and drops, and king steps.
int generateEvasionBlocks(const Board& b, Move* list);
// Quiet checking moves and drops next to the enemy king that it cannot simply take.
int generateContactChecks(const Board& b, Move* list);

}  // namespace vantrel
