/*
 * Checks a move word against the board without playing it: drops are settled first, then the
 * moving piece and its target, then the geometry of pawn, king or other piece. Whether the mover's
 * king is left attacked is not tested, so a pinned piece's move passes; only castling looks at
 * attacked squares.
 */
#include "search/movecheck.h"

#include "board/attacks.h"

namespace vantrel {

namespace {

// The castling conditions of the quiet generator: rights (which imply king
// and rook at home), a free path and no attacked square on the king's way.
bool castlingFits(const Board& b, Square from, Square to) {
    const Color m = b.sideToMove, o = otherColor(m);
    const int r = m == WHITE ? 0 : 7;
    if (from != makeSquare(4, r) || rankOf(to) != r) return false;
    if (inCheck(b, m)) return false;
    const Bitboard all = allOccupied(b);
    const auto freeSquare = [&](int file) { return !(all & oneBit[makeSquare(file, r)]); };
    const auto safeSquare = [&](int file) { return b.attackCount[o][makeSquare(file, r)] == 0; };
    if (fileOf(to) == 6)
        return b.castleRights[m][1] && freeSquare(5) && freeSquare(6) && safeSquare(5) && safeSquare(6);
    // The b-file square must be empty for the rook to pass but may be attacked, since the king
    // crosses only d and c.
    if (fileOf(to) == 2)
        return b.castleRights[m][0] && freeSquare(3) && freeSquare(2) && freeSquare(1) && safeSquare(3) &&
               safeSquare(2);
    return false;
}

bool pawnMoveFits(const Board& b, Square from, Square to, PieceType promo) {
    const Color m = b.sideToMove;
    const Bitboard toBit = oneBit[to];
    const Bitboard all = allOccupied(b);
    const bool lastRank = rankOf(to) == (m == WHITE ? 7 : 0);
    if (lastRank != (promo != 0)) return false;
    if (promo != 0 && (promo < ROOK || promo > QUEEN)) return false;

    // One rank is a step of 1 in square numbers, so the same-file test also stops a step past the
    // edge from landing on the next file.
    const int forward = m == WHITE ? 1 : -1;
    if (fileOf(to) == fileOf(from)) {
        if (all & toBit) return false;
        if (to == from + forward) return true;
        const int startRank = m == WHITE ? 1 : 6;
        return to == from + 2 * forward && rankOf(from) == startRank && !(all & oneBit[from + forward]);
    }
    if (!(pawnAttacks(m, from) & toBit)) return false;
    if (b.occupied[otherColor(m)] & toBit) return true;
    // An empty diagonal target fits only en passant, which never ends on the last rank.
    return to == b.epSquare && !lastRank;
}

}  // namespace

bool isPseudoLegalMove(const Board& b, Move m) {
    // Bit 22 and above are clear in every move the generators write.
    if (m > 0x3FFFFF) return false;
    const int from = moveFrom(m), to = moveTo(m);
    const PieceType piece = movePiece(m), promo = movePromotion(m);
    // Tested before the target indexes oneBit below.
    if (to >= 64) return false;
    const Color side = b.sideToMove;
    const Bitboard toBit = oneBit[to];

    if (from == DROP_MARK) {
        if (promo != 0 || piece < PAWN || piece > QUEEN) return false;
        if (b.holdings[side][piece] <= 0 || (allOccupied(b) & toBit)) return false;
        return piece != PAWN || (toBit & RANKS_2_TO_7);
    }
    // Drops have returned by now, so from must be a real square; its range is tested before it
    // indexes any table.
    if (from >= 64 || !(b.occupied[side] & oneBit[from]) || b.pieceOn[from] != piece) return false;
    if (b.occupied[side] & toBit) return false;
    // A legal position never leaves the enemy king en prise.
    if (b.pieceOn[to] == KING) return false;
    if (piece == PAWN) return pawnMoveFits(b, from, to, promo);
    if (promo != 0) return false;
    if (piece == KING) return (kingAttacks[from] & toBit) || castlingFits(b, from, to);
    return (pieceAttacks(b, piece, from) & toBit) != 0;
}

}  // namespace vantrel
