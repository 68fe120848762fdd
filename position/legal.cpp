#include "position/legal.h"

#include <cassert>

#include "board/attacks.h"
#include "board/legality.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "position/exchange.h"
#include "position/makeunmake.h"

namespace vantrel {

bool leavesKingSafe(Board& b, const KingSafety& safety, Move m) {
    switch (judgeMove(b, safety, m)) {
    case Verdict::LEGAL: return true;
    case Verdict::ILLEGAL: return false;
    case Verdict::NEEDS_MAKE: break;
    }
    const Color mover = b.sideToMove;
    make(b, m);
    const bool safe = inCheck(b, mover) == 0;
    unmake(b);
    return safe;
}

int legalMoves(Board& b, Move* out) { return legalMoves(b, out, moveHistoryTables); }

int legalMoves(Board& b, Move* out, const MoveHistory& order) {
    // Each candidate is made, and make writes the entries one ply above.
    assert(b.ply < MAX_PLIES - 1);
    // On the caller's stack, so that search threads never share it.
    Move candidates[MOVE_LIST_CAPACITY];
    const int nc = generateCaptures(b, candidates);
    orderCaptures(b, candidates);
    const int nq = generateQuietMoves(b, candidates + nc, order);
    const int nu = generateUnderPromotions(b, candidates + nc + nq);
    const int total = nc + nq + nu;
    if (total == 0) return 0;

    // The same answer as making each candidate and asking whether the
    // mover's king is attacked; most are decided without the make.
    const KingSafety safety = kingSafetyOf(b);
    int n = 0;
    for (int i = 0; i < total; ++i) {
        const Move m = candidates[i];
        // Only a position whose turn was handed over by a command ("white",
        // "black") can offer the king itself; taking it would leave a side
        // without one.
        if (b.pieceOn[moveTo(m)] == KING) continue;
        if (leavesKingSafe(b, safety, m)) out[n++] = m;
    }
    return n;
}

namespace {

// Pawn moves of one side from `pawns` that land on `allowed`, counted as
// generated: four for each promotion (queen, knight, rook, bishop). En
// passant is left to the caller.
int countPawnMoves(const Board& b, Bitboard pawns, Bitboard allowed, Bitboard captureTargets) {
    const Bitboard empty = ~allOccupied(b);
    Bitboard single, twice, towardsA, towardsH, lastRank;
    if (b.sideToMove == WHITE) {
        single = (pawns << 1) & empty;
        twice = ((single & ~RANK_8) << 1) & RANK_4 & empty;
        towardsA = (pawns & ~FILE_A) >> 7;
        towardsH = (pawns & ~FILE_H) << 9;
        lastRank = RANK_8;
    } else {
        single = (pawns >> 1) & empty;
        twice = ((single & ~RANK_1) >> 1) & RANK_5 & empty;
        towardsA = (pawns & ~FILE_A) >> 9;
        towardsH = (pawns & ~FILE_H) << 7;
        lastRank = RANK_1;
    }
    single &= allowed;
    twice &= allowed;
    towardsA &= allowed & captureTargets;
    towardsH &= allowed & captureTargets;
    const int plain = popCount(single & ~lastRank) + popCount(twice) + popCount(towardsA & ~lastRank) +
                      popCount(towardsH & ~lastRank);
    const int promotions = popCount(single & lastRank) + popCount(towardsA & lastRank) + popCount(towardsH & lastRank);
    return plain + 4 * promotions;
}

}  // namespace

int countLegalMoves(Board& b) {
    const KingSafety safety = kingSafetyOf(b);
    if (!safety.exact) {
        Move probeList[MOVE_LIST_CAPACITY];
        return legalMoves(b, probeList);
    }
    const Color m = b.sideToMove, o = otherColor(m);
    const Square k = safety.king;
    const Bitboard own = b.occupied[m], empty = ~allOccupied(b);
    // Moves onto the enemy king are never in the list.
    const Bitboard notOwnNorKing = ~own & ~(b.occupied[o] & b.pieceBits[KING]);
    const Bitboard enemy = b.occupied[o] & ~b.pieceBits[KING];

    int n = 0;
    for (Bitboard steps = kingAttacks[k] & notOwnNorKing; steps;) {
        const Square to = popLowest(steps);
        n += b.attackCount[o][to] == 0 && !(safety.behindKing & oneBit[to]);
    }
    if (safety.checkerCount > 1) return n;

    Move castles[2];
    for (Move* c = castles; c < castlingMoves(b, castles); ++c) n += leavesKingSafe(b, safety, *c);

    const Bitboard dropTargets = safety.checkerCount ? safety.dropBlocks : empty;
    if (b.holdings[m][PAWN]) n += popCount(dropTargets & RANKS_2_TO_7);
    for (PieceType t : {ROOK, KNIGHT, BISHOP, QUEEN})
        if (b.holdings[m][t]) n += popCount(dropTargets);

    const Bitboard allowed = safety.checkMask & notOwnNorKing;
    for (Bitboard pieces = own & ~b.pieceBits[PAWN] & ~b.pieceBits[KING]; pieces;) {
        const Square from = popLowest(pieces);
        Bitboard targets = pieceAttacks(b, b.pieceOn[from], from) & allowed;
        if (safety.pinned & oneBit[from]) targets &= rayTo[k][from] | beyond[k][from];
        n += popCount(targets);
    }

    const Bitboard pawns = own & b.pieceBits[PAWN];
    n += countPawnMoves(b, pawns & ~safety.pinned, allowed, enemy);
    for (Bitboard pinned = pawns & safety.pinned; pinned;) {
        const Square from = popLowest(pinned);
        n += countPawnMoves(b, oneBit[from], allowed & (rayTo[k][from] | beyond[k][from]), enemy);
    }
    if (b.epSquare != NO_EP) {
        Move captures[2];
        const Bitboard ep = oneBit[b.epSquare];
        Move* end = m == WHITE ? pawnCapturesWhite(b, captures, ep) : pawnCapturesBlack(b, captures, ep);
        for (Move* c = captures; c < end; ++c) n += leavesKingSafe(b, safety, *c);
    }
    return n;
}

int isLegalMove(Board& b, Move mv) {
    if (mv >= MOVE_END) return 0;
    Move probeList[MOVE_LIST_CAPACITY];
    const int n = legalMoves(b, probeList);
    for (int i = 0; i < n; ++i)
        if (probeList[i] == mv) return 1;
    return 0;
}

// In bughouse the partner may still send the piece that blocks the check, so
// only a check that no drop could stop is mate there.
int isCheckmate(Board& b) {
    if (inCheck(b, b.sideToMove) == 0) return 0;
    Move probeList[MOVE_LIST_CAPACITY];
    if (legalMoves(b, probeList) != 0) return 0;
    return checkIsUnblockable(b) || usesCrazyhouseRules(b) ? 1 : 0;
}

}  // namespace vantrel
