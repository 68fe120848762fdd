// Whether a generated move leaves the mover's own king attacked, decided
// without playing it: the checkers and the pinned pieces are found once per
// position, then each move costs a few set tests. The few moves whose effect
// on the king no cheap test covers are left to make; the legal-move list
// owns that fallback.
#pragma once

#include "board/tables.h"

namespace vantrel {

// What the tests need of the side to move's king, found before the move loop.
struct KingSafety {
    Square king;
    int checkerCount;
    Bitboard checkMask;     // in single check: the checker and the squares between it and the king
    Bitboard dropBlocks;    // in single check: the squares strictly between (empty for a contact check)
    Bitboard pinned;        // own pieces that may only move along their line to the king
    Bitboard behindKing;    // squares a slider checker reaches once the king steps out of its line
    bool exact;             // false when the king's attack count is not the checkers alone
};

KingSafety kingSafetyOf(const Board& b);

enum class Verdict { LEGAL, ILLEGAL, NEEDS_MAKE };

// For a move generated for the side to move (never a capture of the king).
// NEEDS_MAKE for castling, en passant and any move in a position whose attack
// counts at the king have a source the tests do not model (an enemy king beside it).
inline Verdict judgeMove(const Board& b, const KingSafety& k, Move m) {
    if (!k.exact) return Verdict::NEEDS_MAKE;
    const int from = moveFrom(m), to = moveTo(m);
    const Bitboard target = oneBit[to];
    // A drop only adds a piece: it can shield the king but never expose it.
    if (from == DROP_MARK) return k.checkerCount == 0 || (k.dropBlocks & target) ? Verdict::LEGAL : Verdict::ILLEGAL;
    const int piece = movePiece(m);
    if (piece == KING) {
        if (to == from + 16 || to == from - 16) return Verdict::NEEDS_MAKE;
        const bool safe = b.attackCount[otherColor(b.sideToMove)][to] == 0 && !(k.behindKing & target);
        return safe ? Verdict::LEGAL : Verdict::ILLEGAL;
    }
    if (piece == PAWN && to == b.epSquare) return Verdict::NEEDS_MAKE;
    if (k.checkerCount > 1) return Verdict::ILLEGAL;
    if (k.checkerCount == 1 && !(k.checkMask & target)) return Verdict::ILLEGAL;
    // A pinned piece stays on the line from its king through itself.
    if (k.pinned & oneBit[from])
        return (rayTo[k.king][from] | beyond[k.king][from]) & target ? Verdict::LEGAL : Verdict::ILLEGAL;
    return Verdict::LEGAL;
}

}  // namespace vantrel
