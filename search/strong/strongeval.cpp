#include "search/strong/strongeval.h"

#include <algorithm>

#include "board/attacks.h"
#include "search/gamestate.h"
#include "search/strong/strongtune.h"

namespace vantrel::strong {

StrongWeights strongWeights = DEFAULT_WEIGHTS;

namespace {

constexpr int EVAL_LIMIT = 15000;
// Files c to g: where the attack balance counts as board control.
constexpr Bitboard CENTRE_FILES = 0x00FFFFFFFFFF0000ULL;

// Relative rank 0..7 of square s for colour c.
constexpr int relativeRank(Color c, Square s) { return c == WHITE ? rankOf(s) : 7 - rankOf(s); }

int material(const Board& b, Color c) {
    int sum = 0;
    for (PieceType t = PAWN; t <= QUEEN; ++t)
        sum += popCount(b.pieceBits[t] & b.occupied[c]) * strongWeights.boardValue[t] +
               b.holdings[c][t] * strongWeights.handValue[t];
    return sum;
}

// Squares from which a piece of type t dropped by the enemy would check the king on k.
Bitboard dropCheckSquares(const Board& b, PieceType t, Color king, Square k) {
    switch (t) {
    case PAWN: return pawnAttacks(king, k) & RANKS_2_TO_7;
    case KNIGHT: return knightAttacks[k];
    case BISHOP: return pieceAttacks(b, BISHOP, k);
    case ROOK: return pieceAttacks(b, ROOK, k);
    case QUEEN: return pieceAttacks(b, QUEEN, k);
    default: return 0;
    }
}

// Own attacks next to the enemy king: the pressure that turns into mates once pieces drop.
int kingPressure(const Board& b, Color c) {
    const Square k = b.kingSquare[otherColor(c)];
    int n = 0;
    for (Bitboard z = kingAttacks[k]; z;) n += b.attackCount[c][popLowest(z)];
    return strongWeights.enemyZoneControl * n;
}

}  // namespace

int development(const Board& b, Color c) {
    const Bitboard home = c == WHITE ? (oneBit[8] | oneBit[48] | oneBit[16] | oneBit[40])   // b1 g1 c1 f1
                                     : (oneBit[15] | oneBit[55] | oneBit[23] | oneBit[47]);  // b8 g8 c8 f8
    const Bitboard minors = (b.pieceBits[KNIGHT] | b.pieceBits[BISHOP]) & b.occupied[c];
    const int undeveloped = popCount(minors & home);
    // A queen out before the minors is chased by them and by drops.
    const Bitboard queenHome = c == WHITE ? oneBit[24] : oneBit[31];  // d1, d8
    const Bitboard queens = b.pieceBits[QUEEN] & b.occupied[c];
    const int early = (queens && !(queens & queenHome)) ? strongWeights.earlyQueen * undeveloped : 0;
    return -strongWeights.undevelopedMinor * undeveloped - early;
}

int kingSafetyPenalty(const Board& b, Color a) {
    const StrongWeights& w = strongWeights;
    const Color o = otherColor(a);
    const Square k = b.kingSquare[a];
    const Bitboard empty = ~allOccupied(b);
    int danger = 0;

    for (Bitboard z = kingAttacks[k]; z;) {
        const Square s = popLowest(z);
        const int theirs = b.attackCount[o][s];
        if (theirs == 0) continue;
        // The king's own guard of the square does not stop a defended attacker.
        const int ours = b.attackCount[a][s] - 1;
        danger += w.zoneAttack * theirs;
        if (theirs > ours) danger += w.zoneWeak;
    }

    for (PieceType t = PAWN; t <= QUEEN; ++t) {
        const int held = b.holdings[o][t];
        if (held == 0) continue;
        danger += w.handDanger[t] * held;
        const Bitboard squares = dropCheckSquares(b, t, a, k) & empty;
        int safe = 0, guarded = 0;
        for (Bitboard s = squares; s;) {
            const Square sq = popLowest(s);
            const int ours = b.attackCount[a][sq] - ((kingAttacks[k] & oneBit[sq]) ? 1 : 0);
            // Next to the king a drop the enemy defends cannot be taken by the king.
            const bool kingCanTake = (kingAttacks[k] & oneBit[sq]) && b.attackCount[o][sq] == 0;
            if (ours <= 0 && !kingCanTake) ++safe;
            else ++guarded;
        }
        danger += w.dropCheck[t] * safe + w.dropCheck[t] * guarded / 4;
    }

    if (danger == 0) return 0;
    // Pawns on the three squares in front of the king keep drops off them.
    const int forward = a == WHITE ? 1 : -1;
    const int front = k + forward;
    if (rankOf(k) != (a == WHITE ? 7 : 0)) {
        const Bitboard shield = (kingAttacks[k] & (oneBit[front] | kingAttacks[front])) & ~oneBit[k];
        Bitboard ahead = 0;
        for (Bitboard s = shield; s;) {
            const Square sq = popLowest(s);
            if (relativeRank(a, sq) > relativeRank(a, k)) ahead |= oneBit[sq];
        }
        danger -= w.shelterPawn * popCount(ahead & b.pieceBits[PAWN] & b.occupied[a]);
    }
    if (danger <= 0) return 0;
    return std::min(w.kingDangerCap, danger * danger / w.kingDangerDivisor);
}

int evaluate(const Board& b) {
    int score = material(b, WHITE) - material(b, BLACK);
    score += strongWeights.kingRankPenalty[relativeRank(BLACK, b.kingSquare[BLACK])] -
             strongWeights.kingRankPenalty[relativeRank(WHITE, b.kingSquare[WHITE])];
    score += kingSafetyPenalty(b, BLACK) - kingSafetyPenalty(b, WHITE);
    score += development(b, WHITE) - development(b, BLACK);
    score += kingPressure(b, WHITE) - kingPressure(b, BLACK);

    int control = 0;
    for (Bitboard s = CENTRE_FILES; s;) {
        const Square sq = popLowest(s);
        control += b.attackCount[WHITE][sq] - b.attackCount[BLACK][sq];
    }
    score += strongWeights.controlWeight * control;

    if (b.sideToMove == BLACK) score = -score;
    score += strongWeights.tempo;
    return std::clamp(score, -EVAL_LIMIT, EVAL_LIMIT);
}

}  // namespace vantrel::strong
