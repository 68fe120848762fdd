#include "board/movegen.h"

#include <initializer_list>

#include "board/attacks.h"
#include "board/history.h"
#include "board/occupancy.h"

namespace vantrel {

namespace {

constexpr Bitboard lastRankOf(Color c) { return c == WHITE ? RANK_8 : RANK_1; }

// Readers stop at the first word above 0x7FFFFF, so bit 23 alone ends the
// list; a generator called next writes its first move over this word.
int finishList(Move* list, Move* end) {
    *end |= MOVE_END;
    return int(end - list);
}

// Every piece of type t in `pieces`, ascending, to its attack set within targets.
Move* pieceMovesTo(const Board& b, Move* list, PieceType t, Bitboard pieces, Bitboard targets) {
    while (pieces) {
        const Square from = popLowest(pieces);
        list = emitMoves(list, from, t, pieceAttacks(b, t, from) & targets);
    }
    return list;
}

Bitboard piecesOf(const Board& b, Color c, PieceType t) { return b.pieceBits[t] & b.occupied[c]; }

Move* pawnMovesTo(const Board& b, Move* list, Bitboard targets, PieceType promo) {
    return b.sideToMove == WHITE ? pawnMovesToWhite(b, list, targets, promo)
                                 : pawnMovesToBlack(b, list, targets, promo);
}

Move* pawnCaptures(const Board& b, Move* list, Bitboard targets) {
    return b.sideToMove == WHITE ? pawnCapturesWhite(b, list, targets) : pawnCapturesBlack(b, list, targets);
}

// Pushes carry the from-square offset because all destinations of one shift share it.
Move* emitPawnShift(Move* list, Bitboard destinations, int fromOffset, PieceType promo) {
    while (destinations) {
        const Square to = popLowest(destinations);
        *list++ = encodeMove(to + fromOffset, to, PAWN, promo);
    }
    return list;
}

Move* quietPass(const Board& b, Move* list, bool preferred, const MoveHistory& order) {
    const Color m = b.sideToMove;
    const Bitboard empty = ~allOccupied(b);
    auto allowed = [&](PieceType t, int kind) {
        const Bitboard p = order.preferredTargets[t][m][kind];
        return preferred ? p : ~p;
    };

    list = pieceMovesTo(b, list, BISHOP, piecesOf(b, m, BISHOP), empty & allowed(BISHOP, 0));
    list = pieceMovesTo(b, list, ROOK, piecesOf(b, m, ROOK), empty & allowed(ROOK, 0));
    list = pieceMovesTo(b, list, QUEEN, piecesOf(b, m, QUEEN), empty & allowed(QUEEN, 0));
    list = pieceMovesTo(b, list, KNIGHT, piecesOf(b, m, KNIGHT), empty & allowed(KNIGHT, 0));

    // Only the destination of a double push is weighed against the preferred
    // set; the square passed over just has to be free.
    const Bitboard pawns = piecesOf(b, m, PAWN);
    const Bitboard pawnTargets = empty & allowed(PAWN, 0);
    if (m == WHITE) {
        const Bitboard single = (pawns << 1) & NOT_RANK_8 & empty;
        list = emitPawnShift(list, single & pawnTargets, -1, 0);
        list = emitPawnShift(list, (single << 1) & RANK_4 & pawnTargets, -2, 0);
    } else {
        const Bitboard single = (pawns >> 1) & empty;
        list = emitPawnShift(list, single & NOT_RANK_1 & pawnTargets, 1, 0);
        list = emitPawnShift(list, (single >> 1) & RANK_5 & pawnTargets, 2, 0);
    }

    if (b.holdings[m][PAWN] != 0)
        list = emitMoves(list, DROP_MARK, PAWN, empty & RANKS_2_TO_7 & allowed(PAWN, 1));
    for (PieceType t : {ROOK, KNIGHT, BISHOP, QUEEN})
        if (b.holdings[m][t] != 0) list = emitMoves(list, DROP_MARK, t, empty & allowed(t, 1));
    return list;
}

}  // namespace

// The rights guarantee king and rook stand at home, because make clears them
// whenever either moves or the rook is taken; only the path needs testing.
// The b-file square must be free for the rook but the king never crosses it.
Move* castlingMoves(const Board& b, Move* list) {
    const Color m = b.sideToMove, o = otherColor(m);
    if (inCheck(b, m)) return list;
    const int r = m == WHITE ? 0 : 7;
    const Bitboard all = allOccupied(b);
    const auto freeSquare = [&](int file) { return !(all & oneBit[makeSquare(file, r)]); };
    const auto safeSquare = [&](int file) { return b.attackCount[o][makeSquare(file, r)] == 0; };
    const Square king = makeSquare(4, r);
    if (b.castleRights[m][1] && freeSquare(5) && freeSquare(6) && safeSquare(5) && safeSquare(6))
        *list++ = encodeMove(king, makeSquare(6, r), KING);
    if (b.castleRights[m][0] && freeSquare(3) && freeSquare(2) && freeSquare(1) && safeSquare(3) &&
        safeSquare(2))
        *list++ = encodeMove(king, makeSquare(2, r), KING);
    return list;
}

namespace {

Move* safeKingSteps(const Board& b, Move* list, Bitboard targets) {
    const Color m = b.sideToMove, o = otherColor(m);
    const Square k = b.kingSquare[m];
    while (targets) {
        const Square t = popLowest(targets);
        if (b.attackCount[o][t] == 0) *list++ = encodeMove(k, t, KING);
    }
    return list;
}

Bitboard checkersOf(const Board& b) {
    const Color m = b.sideToMove;
    return b.occupied[otherColor(m)] & attackersOf(b, b.kingSquare[m]);
}

// A capturer is pinned when the enemy sliders, seeing through its square once
// it is gone, reach the own king.
bool isPinnedToKing(Board& b, Square s) {
    const Color m = b.sideToMove;
    const PieceType t = b.pieceOn[s];
    clearSquareBits(b, m, t, s);
    const bool pinned = raysThrough(b, otherColor(m), s) & oneBit[b.kingSquare[m]];
    setSquareBits(b, m, t, s);
    return pinned;
}

}  // namespace

Move* emitMoves(Move* list, int from, PieceType p, Bitboard targets) {
    while (targets) *list++ = encodeMove(from, popLowest(targets), p);
    return list;
}

Move* pawnMovesToWhite(const Board& b, Move* list, Bitboard targets, PieceType promo) {
    const Bitboard pawns = piecesOf(b, WHITE, PAWN);
    const Bitboard empty = ~allOccupied(b), enemy = b.occupied[BLACK];
    // A double push grows out of the single pushes, so the square passed over
    // must itself be a target: an interposition cannot jump its own block.
    const Bitboard single = (pawns << 1) & targets & empty;
    list = emitPawnShift(list, single, -1, promo);
    list = emitPawnShift(list, (single << 1) & targets & RANK_4 & empty, -2, promo);
    list = emitPawnShift(list, ((pawns & ~FILE_A) >> 7) & targets & enemy, 7, promo);
    return emitPawnShift(list, ((pawns & ~FILE_H) << 9) & targets & enemy, -9, promo);
}

Move* pawnMovesToBlack(const Board& b, Move* list, Bitboard targets, PieceType promo) {
    const Bitboard pawns = piecesOf(b, BLACK, PAWN);
    const Bitboard empty = ~allOccupied(b), enemy = b.occupied[WHITE];
    const Bitboard single = (pawns >> 1) & targets & empty;
    list = emitPawnShift(list, single, 1, promo);
    list = emitPawnShift(list, (single >> 1) & targets & RANK_5 & empty, 2, promo);
    list = emitPawnShift(list, ((pawns & ~FILE_A) >> 9) & targets & enemy, 9, promo);
    return emitPawnShift(list, ((pawns & ~FILE_H) << 7) & targets & enemy, -7, promo);
}

Move* pawnCapturesWhite(const Board& b, Move* list, Bitboard targets) {
    const Bitboard pawns = piecesOf(b, WHITE, PAWN);
    list = emitPawnShift(list, ((pawns & ~FILE_A) >> 7) & targets, 7, 0);
    return emitPawnShift(list, ((pawns & ~FILE_H) << 9) & targets, -9, 0);
}

Move* pawnCapturesBlack(const Board& b, Move* list, Bitboard targets) {
    const Bitboard pawns = piecesOf(b, BLACK, PAWN);
    list = emitPawnShift(list, ((pawns & ~FILE_A) >> 9) & targets, 9, 0);
    return emitPawnShift(list, ((pawns & ~FILE_H) << 7) & targets, -7, 0);
}

int generateCaptures(const Board& b, Move* list) {
    const Color m = b.sideToMove;
    const Bitboard enemy = b.occupied[otherColor(m)];
    const Bitboard lastRank = lastRankOf(m);
    Move* p = list;
    p = pieceMovesTo(b, p, BISHOP, piecesOf(b, m, BISHOP), enemy);
    p = pieceMovesTo(b, p, ROOK, piecesOf(b, m, ROOK), enemy);
    p = pieceMovesTo(b, p, QUEEN, piecesOf(b, m, QUEEN), enemy);
    p = pieceMovesTo(b, p, KNIGHT, piecesOf(b, m, KNIGHT), enemy);

    p = pawnMovesTo(b, p, lastRank, QUEEN);
    const Bitboard epTarget = b.epSquare == NO_EP ? 0 : oneBit[b.epSquare];
    p = pawnCaptures(b, p, (enemy | epTarget) & ~lastRank);
    p = pawnMovesTo(b, p, lastRank, KNIGHT);

    // Defended pieces included: whether the king may take is decided after make.
    const Square k = b.kingSquare[m];
    p = emitMoves(p, k, KING, kingAttacks[k] & enemy);
    return finishList(list, p);
}

int generateUnderPromotions(const Board& b, Move* list) {
    const Bitboard lastRank = lastRankOf(b.sideToMove);
    Move* p = pawnMovesTo(b, list, lastRank, ROOK);
    p = pawnMovesTo(b, p, lastRank, BISHOP);
    return finishList(list, p);
}

int generateQuietMoves(const Board& b, Move* list) { return generateQuietMoves(b, list, moveHistoryTables); }

int generateQuietMoves(const Board& b, Move* list, const MoveHistory& order) {
    const Color m = b.sideToMove;
    Move* p = quietPass(b, list, true, order);
    p = quietPass(b, p, false, order);
    const Square k = b.kingSquare[m];
    // No attack test: a king step into check is refused after make like any other move.
    p = emitMoves(p, k, KING, kingAttacks[k] & ~allOccupied(b));
    p = castlingMoves(b, p);
    return finishList(list, p);
}

int generateEvasionCaptures(Board& b, Move* list) {
    const Color m = b.sideToMove, o = otherColor(m);
    const Square k = b.kingSquare[m];
    const Bitboard checkers = checkersOf(b);
    Move* p = list;
    if (popCount(checkers) == 1) {
        const Square checker = lowestSquare(checkers);
        Bitboard capturers = b.occupied[m] & attackersOf(b, checker);
        Bitboard unpinned = 0;
        while (capturers) {
            const Square c = popLowest(capturers);
            if (!isPinnedToKing(b, c)) unpinned |= oneBit[c];
        }
        const int r = rankOf(checker);
        if (r == 0 || r == 7) {
            // A pawn taking on the last rank promotes; as in the capture
            // generator it offers the queen and the knight, after the pieces.
            const Bitboard pawns = unpinned & b.pieceBits[PAWN];
            for (Bitboard pieces = unpinned & ~pawns; pieces;) {
                const Square c = popLowest(pieces);
                *p++ = encodeMove(c, checker, b.pieceOn[c]);
            }
            for (Bitboard ps = pawns; ps;) {
                const Square c = popLowest(ps);
                *p++ = encodeMove(c, checker, PAWN, QUEEN);
                *p++ = encodeMove(c, checker, PAWN, KNIGHT);
            }
        } else {
            while (unpinned) {
                const Square c = popLowest(unpinned);
                *p++ = encodeMove(c, checker, b.pieceOn[c]);
            }
        }
    }
    p = safeKingSteps(b, p, kingAttacks[k] & b.occupied[o]);
    return finishList(list, p);
}

int generateEvasionBlocks(const Board& b, Move* list) {
    const Color m = b.sideToMove;
    const Square k = b.kingSquare[m];
    const Bitboard checkers = checkersOf(b);
    Move* p = list;
    if (popCount(checkers) == 1) {
        const Square checker = lowestSquare(checkers);
        const Bitboard blocks = rayTo[k][checker] & ~oneBit[checker];
        // No pin test: a pinned blocker is refused after make.
        p = pieceMovesTo(b, p, KNIGHT, piecesOf(b, m, KNIGHT), blocks);
        p = pieceMovesTo(b, p, BISHOP, piecesOf(b, m, BISHOP), blocks);
        p = pieceMovesTo(b, p, ROOK, piecesOf(b, m, ROOK), blocks);
        p = pieceMovesTo(b, p, QUEEN, piecesOf(b, m, QUEEN), blocks);
        const Bitboard lastRank = lastRankOf(m);
        p = pawnMovesTo(b, p, blocks & ~lastRank, 0);
        p = pawnMovesTo(b, p, blocks & lastRank, QUEEN);
        p = pawnMovesTo(b, p, blocks & lastRank, KNIGHT);
        if (b.holdings[m][PAWN] > 0) p = emitMoves(p, DROP_MARK, PAWN, blocks & RANKS_2_TO_7);
        for (PieceType t : {ROOK, KNIGHT, BISHOP, QUEEN})
            if (b.holdings[m][t] > 0) p = emitMoves(p, DROP_MARK, t, blocks);
    }
    // attackCount does not see through the king, so a step away along the
    // checker's own line is produced here and refused after make.
    p = safeKingSteps(b, p, kingAttacks[k] & ~allOccupied(b));
    return finishList(list, p);
}

int generateContactChecks(const Board& b, Move* list) {
    const Color m = b.sideToMove, o = otherColor(m);
    const Square enemyKing = b.kingSquare[o];
    const Bitboard empty = ~allOccupied(b);
    // A check next to the king only lasts if the king cannot take the checker:
    // some own piece must cover the square and the king must be its only guard.
    const auto kingCannotTake = [&](Square s) { return b.attackCount[m][s] != 0 && b.attackCount[o][s] == 1; };
    const auto unguarded = [&](Square s) { return b.attackCount[o][s] == 0; };
    Move* p = list;

    const auto movesTo = [&](PieceType t, Bitboard zone, auto&& accept) {
        for (Bitboard pieces = piecesOf(b, m, t); pieces;) {
            const Square from = popLowest(pieces);
            for (Bitboard targets = zone & empty & pieceAttacks(b, t, from); targets;) {
                const Square to = popLowest(targets);
                if (accept(to)) *p++ = encodeMove(from, to, t);
            }
        }
    };
    const auto dropsTo = [&](PieceType t, Bitboard zone, auto&& accept) {
        if (b.holdings[m][t] == 0) return;
        for (Bitboard targets = zone & empty; targets;) {
            const Square to = popLowest(targets);
            if (accept(to)) *p++ = encodeMove(DROP_MARK, to, t);
        }
    };

    movesTo(QUEEN, kingAttacks[enemyKing], kingCannotTake);
    movesTo(ROOK, orthoNeighbours[enemyKing], kingCannotTake);
    movesTo(KNIGHT, knightAttacks[enemyKing], unguarded);
    movesTo(BISHOP, diagNeighbours[enemyKing], kingCannotTake);
    dropsTo(QUEEN, kingAttacks[enemyKing], kingCannotTake);
    dropsTo(ROOK, orthoNeighbours[enemyKing], kingCannotTake);
    dropsTo(KNIGHT, knightAttacks[enemyKing], unguarded);
    dropsTo(BISHOP, diagNeighbours[enemyKing], kingCannotTake);
    dropsTo(PAWN, pawnAttacks(o, enemyKing) & RANKS_2_TO_7, kingCannotTake);
    return finishList(list, p);
}

}  // namespace vantrel
