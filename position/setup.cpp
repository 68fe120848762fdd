/*
 * Puts a Board into the start position, changes a hand or the side to move with the hash key kept
 * in step, and checks a Board by recomputing its derived fields. In setupInitialPosition the
 * bitboards come before the attack counts, which are computed from them, and the hash keys come
 * after the position is in place. boardIsConsistent stops at the first field that disagrees.
 */
#include "position/setup.h"

#include <algorithm>
#include <cstring>

#include "board/attacks.h"
#include "board/clock.h"
#include "position/hashkeys.h"
#include "position/makeunmake.h"
#include "position/params.h"

namespace vantrel {

namespace {

// pieceOn of the start position, file by file from a1.
constexpr std::int32_t START_FILE[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};

}  // namespace

void initialBitboards(Board& b) {
    b.occupied[WHITE] = b.occupied[BLACK] = 0;
    b.occupiedR90 = b.occupiedA1H8 = b.occupiedA8H1 = 0;
    for (auto& bits : b.pieceBits) bits = 0;
    for (int f = 0; f < 8; ++f) {
        setSquareBits(b, WHITE, START_FILE[f], makeSquare(f, 0));
        setSquareBits(b, WHITE, PAWN, makeSquare(f, 1));
        setSquareBits(b, BLACK, PAWN, makeSquare(f, 6));
        setSquareBits(b, BLACK, START_FILE[f], makeSquare(f, 7));
    }
}

void computeAttackCounts(const Board& b, std::int16_t out[2][64]) {
    for (Square s = 0; s < 64; ++s) {
        // A king's step works both ways, so the kings that attack s stand on the squares a king on
        // s would reach. Pieces of both colours are counted, so a square's own defenders are
        // included.
        Bitboard attackers = (pieceAttacks(b, KING, s) & b.pieceBits[KING]) | attackersOf(b, s);
        for (Color c : {WHITE, BLACK}) out[c][s] = std::int16_t(popCount(b.occupied[c] & attackers));
    }
}

void setHoldingCount(Board& b, Color c, PieceType t, int n) {
    // The key table has room for MAX_HOLDING pieces of a kind; callers
    // refuse larger hands, and this keeps the key table in bounds regardless.
    n = std::clamp(n, 0, MAX_HOLDING);
    const int old = b.holdings[c][t];
    // The key holds one entry for each piece in hand, from 1 to the count. Going from 2 to 3 takes
    // out 1 and 2 and puts in 1, 2 and 3, so that only entry 3 changes. The old count must be
    // within the table too.
    for (int k = old; k >= 1; --k) b.hashKey ^= hashKeyTables.holdingKeys[c][t][k];
    for (int k = 1; k <= n; ++k) b.hashKey ^= hashKeyTables.holdingKeys[c][t][k];
    // material is seen from White's side, so Black's pieces in hand lower it.
    if (c == WHITE) b.material += (n - old) * evalParams.pieceValues[t];
    else b.material -= (n - old) * evalParams.pieceValues[t];
    b.holdings[c][t] = n;
}

void setSideToMove(Board& b, Color c) {
    // A side switch in mid-game ("white", "black") ends the chance of an
    // en-passant capture; the key must forget the square as make would.
    toggleEpKey(b, b.epSquare);
    // If no square was set, this undoes the call before it and the key stays as it was.
    toggleEpKey(b, NO_EP);
    b.sideToMove = c;
    b.epSquare = NO_EP;
}

void setupInitialPosition(Board& b) {
    b.ply = 1;
    b.sideToMove = WHITE;
    b.placement = 0;
    b.engineColor = BLACK;
    std::memset(b.castleRights, 1, sizeof b.castleRights);
    b.epSquare = NO_EP;
    b.clockMs[WHITE] = b.clockMs[BLACK] = 60000;
    b.promoted = 0;
    initialBitboards(b);
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) setHoldingCount(b, c, t, 0);
    // setHoldingCount was called for pawn to queen only; boardIsConsistent wants these two entries
    // at zero as well.
    b.holdings[WHITE][0] = b.holdings[BLACK][0] = 0;
    b.holdings[WHITE][KING] = b.holdings[BLACK][KING] = 0;
    // Squares count up the files, eight to a file: e1 is 4 * 8 + 0 = 32 and e8 is 4 * 8 + 7 = 39.
    b.kingSquare[WHITE] = 32;
    b.kingSquare[BLACK] = 39;
    std::memset(b.pieceOn, 0, sizeof b.pieceOn);
    for (int f = 0; f < 8; ++f) {
        b.pieceOn[makeSquare(f, 0)] = b.pieceOn[makeSquare(f, 7)] = START_FILE[f];
        b.pieceOn[makeSquare(f, 1)] = b.pieceOn[makeSquare(f, 6)] = PAWN;
    }
    computeAttackCounts(b, b.attackCount);
    // Cleared after the hands, because setHoldingCount changes material when it empties one.
    b.material = 0;
    buildHashKeys(b);
    b.moveStartTime = nowMilliseconds();
}

void copyBoard(const Board& from, Board& to) { to = from; }

bool boardIsConsistent(const Board& b) {
    if (b.occupied[WHITE] & b.occupied[BLACK]) return false;
    Bitboard all = b.occupied[WHITE] | b.occupied[BLACK];
    Bitboard r90 = 0, a1h8 = 0, a8h1 = 0;
    for (Square s = 0; s < 64; ++s) {
        const int t = b.pieceOn[s];
        if (t < 0 || t > KING) return false;
        if ((t != 0) != ((all >> s) & 1)) return false;
        for (PieceType k = PAWN; k <= KING; ++k)
            if (((b.pieceBits[k] >> s) & 1) != (t == k)) return false;
        if (t) {
            // The rotated board counts along the ranks: e1, square 32, has rank 0 and file 4 and
            // so becomes bit 4.
            r90 |= 1ULL << (rankOf(s) * 8 + fileOf(s));
            a1h8 |= 1ULL << diagIndexA1H8[s];
            a8h1 |= 1ULL << diagIndexA8H1[s];
        }
    }
    if (r90 != b.occupiedR90 || a1h8 != b.occupiedA1H8 || a8h1 != b.occupiedA8H1) return false;
    for (Color c : {WHITE, BLACK}) {
        Bitboard kings = b.pieceBits[KING] & b.occupied[c];
        // With exactly one king, the lowest set square must be the king's square.
        if (popCount(kings) != 1 || lowestSquare(kings) != b.kingSquare[c]) return false;
        if (b.holdings[c][0] != 0 || b.holdings[c][KING] != 0) return false;
        for (PieceType t = PAWN; t <= QUEEN; ++t)
            if (b.holdings[c][t] < 0 || b.holdings[c][t] > MAX_HOLDING) return false;
    }
    std::int16_t counts[2][64];
    computeAttackCounts(b, counts);
    if (std::memcmp(counts, b.attackCount, sizeof counts) != 0) return false;
    int placement = 0;
    for (Square s = 0; s < 64; ++s) {
        if (!b.pieceOn[s]) continue;
        if ((b.occupied[WHITE] >> s) & 1) placement += placementTable[WHITE][b.pieceOn[s]][s];
        else placement -= placementTable[BLACK][b.pieceOn[s]][s];
    }
    if (placement != b.placement) return false;
    // Ranks count from 0, so these are the third and sixth, the squares a pawn passes over in a
    // double step.
    if (b.epSquare != NO_EP && !(b.epSquare >= 0 && b.epSquare < 64 && (rankOf(b.epSquare) == 2 || rankOf(b.epSquare) == 5)))
        return false;
    return b.hashKey == keyFromScratch(b);
}

}  // namespace vantrel
