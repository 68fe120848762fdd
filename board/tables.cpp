#include "board/tables.h"

namespace vantrel {

Bitboard oneBit[65];
Bitboard pawnAttackTable[2][64];
Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard orthoNeighbours[64];
Bitboard diagNeighbours[64];
Bitboard fileAttacks[64][256];
Bitboard rankAttacks[64][256];
Bitboard diagAttacksA1H8[64][256];
Bitboard diagAttacksA8H1[64][256];
Bitboard rayTo[64][64];
Bitboard beyond[64][64];
std::int32_t lineKind[64][64];
Bitboard kingZone[64][2];
SquareBits squareBits[64];
alignas(16) std::int8_t kingZoneLanes[64][2][32];

// Each diagonal is a run of consecutive bits that never crosses bit 31/32,
// so a lookup reads one 32-bit half of the rotated board.
const std::int32_t diagIndexA8H1[64] = {
     0,  2,  5, 13, 18, 24, 31, 39,  // file a
     1,  4, 12, 17, 23, 30, 38, 46,  // file b
     3, 11, 16, 22, 29, 37, 45, 52,  // file c
    10, 15, 21, 28, 36, 44, 51, 57,  // file d
    14, 20, 27, 35, 43, 50, 56,  9,  // file e
    19, 26, 34, 42, 49, 55,  8, 60,  // file f
    25, 33, 41, 48, 54,  7, 59, 62,  // file g
    32, 40, 47, 53,  6, 58, 61, 63,  // file h
};
const std::int32_t diagIndexA1H8[64] = {
    32, 40, 47, 53,  6, 58, 61, 63,  // file a
    25, 33, 41, 48, 54,  7, 59, 62,  // file b
    19, 26, 34, 42, 49, 55,  8, 60,  // file c
    14, 20, 27, 35, 43, 50, 56,  9,  // file d
    10, 15, 21, 28, 36, 44, 51, 57,  // file e
     3, 11, 16, 22, 29, 37, 45, 52,  // file f
     1,  4, 12, 17, 23, 30, 38, 46,  // file g
     0,  2,  5, 13, 18, 24, 31, 39,  // file h
};
const std::int32_t diagShiftA8H1[64] = {
     0,  1,  3, 10, 14, 19, 25, 32,  // file a
     1,  3, 10, 14, 19, 25, 32, 40,  // file b
     3, 10, 14, 19, 25, 32, 40, 47,  // file c
    10, 14, 19, 25, 32, 40, 47, 53,  // file d
    14, 19, 25, 32, 40, 47, 53,  6,  // file e
    19, 25, 32, 40, 47, 53,  6, 58,  // file f
    25, 32, 40, 47, 53,  6, 58, 61,  // file g
    32, 40, 47, 53,  6, 58, 61, 63,  // file h
};
const std::int32_t diagShiftA1H8[64] = {
    32, 40, 47, 53,  6, 58, 61, 63,  // file a
    25, 32, 40, 47, 53,  6, 58, 61,  // file b
    19, 25, 32, 40, 47, 53,  6, 58,  // file c
    14, 19, 25, 32, 40, 47, 53,  6,  // file d
    10, 14, 19, 25, 32, 40, 47, 53,  // file e
     3, 10, 14, 19, 25, 32, 40, 47,  // file f
     1,  3, 10, 14, 19, 25, 32, 40,  // file g
     0,  1,  3, 10, 14, 19, 25, 32,  // file h
};

namespace {

bool onBoard(int f, int r) { return f >= 0 && f <= 7 && r >= 0 && r <= 7; }

Bitboard squareIf(int f, int r) { return onBoard(f, r) ? oneBit[makeSquare(f, r)] : 0; }

// The occupancy bit of a square within the 8-bit window of its line.
using LineBit = int (*)(Square);
int fileBit(Square s) { return rankOf(s); }
int rankBit(Square s) { return fileOf(s); }
int a1h8Bit(Square s) { return diagIndexA1H8[s] - diagShiftA1H8[s]; }
int a8h1Bit(Square s) { return diagIndexA8H1[s] - diagShiftA8H1[s]; }

// Walks from s by (df, dr) per step; stops after adding an occupied square or the edge.
Bitboard slide(Square s, int df, int dr, int occupancy, LineBit bitOf) {
    Bitboard result = 0;
    int f = fileOf(s) + df, r = rankOf(s) + dr;
    while (onBoard(f, r)) {
        Square t = makeSquare(f, r);
        result |= oneBit[t];
        if (occupancy & (1 << bitOf(t))) break;
        f += df;
        r += dr;
    }
    return result;
}

void buildFixedPatterns(Square s) {
    int f = fileOf(s), r = rankOf(s);
    pawnAttackTable[WHITE][s] = squareIf(f - 1, r + 1) | squareIf(f + 1, r + 1);
    pawnAttackTable[BLACK][s] = squareIf(f - 1, r - 1) | squareIf(f + 1, r - 1);
    orthoNeighbours[s] = squareIf(f - 1, r) | squareIf(f + 1, r) | squareIf(f, r - 1) | squareIf(f, r + 1);
    diagNeighbours[s] =
        squareIf(f - 1, r - 1) | squareIf(f - 1, r + 1) | squareIf(f + 1, r - 1) | squareIf(f + 1, r + 1);
    kingAttacks[s] = orthoNeighbours[s] | diagNeighbours[s];
    knightAttacks[s] = 0;
    const int jumps[8][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    for (const auto& j : jumps) knightAttacks[s] |= squareIf(f + j[0], r + j[1]);
}

void buildSlidingTables(Square s) {
    for (int o = 0; o < 256; ++o) {
        fileAttacks[s][o] = slide(s, 0, 1, o, fileBit) | slide(s, 0, -1, o, fileBit);
        rankAttacks[s][o] = slide(s, 1, 0, o, rankBit) | slide(s, -1, 0, o, rankBit);
        diagAttacksA1H8[s][o] = slide(s, 1, 1, o, a1h8Bit) | slide(s, -1, -1, o, a1h8Bit);
        diagAttacksA8H1[s][o] = slide(s, -1, 1, o, a8h1Bit) | slide(s, 1, -1, o, a8h1Bit);
    }
}

int sign(int x) { return (x > 0) - (x < 0); }

void buildLines(Square a, Square b) {
    rayTo[a][b] = beyond[a][b] = 0;
    lineKind[a][b] = 0;
    int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
    bool sameLine = a != b && (df == 0 || dr == 0 || df == dr || df == -dr);
    if (!sameLine) {
        if (knightAttacks[a] & oneBit[b]) rayTo[a][b] = oneBit[b];
        return;
    }
    lineKind[a][b] = (df == 0 || dr == 0) ? ROOK : BISHOP;
    int sf = sign(df), sr = sign(dr);
    int f = fileOf(a), r = rankOf(a);
    do {
        f += sf;
        r += sr;
        rayTo[a][b] |= oneBit[makeSquare(f, r)];
    } while (makeSquare(f, r) != b);
    for (f += sf, r += sr; onBoard(f, r); f += sf, r += sr) beyond[a][b] |= oneBit[makeSquare(f, r)];
}

void buildKingZone(Square s) {
    int f = fileOf(s), r = rankOf(s);
    kingZone[s][WHITE] = kingAttacks[s] | (r < 7 ? kingAttacks[makeSquare(f, r + 1)] : 0);
    kingZone[s][BLACK] = kingAttacks[s] | (r > 0 ? kingAttacks[makeSquare(f, r - 1)] : 0);
    for (Color c : {WHITE, BLACK})
        for (int lane = 0; lane < 32; ++lane) {
            const int file = kingZoneFirstFile(s) + lane / 8;
            const bool inZone = file < 8 && (kingZone[s][c] & oneBit[makeSquare(file, lane % 8)]);
            kingZoneLanes[s][c][lane] = inZone ? -1 : 0;
        }
}

}  // namespace

void buildTables() {
    for (int s = 0; s < 64; ++s) oneBit[s] = 1ULL << s;
    oneBit[64] = 0;
    for (Square s = 0; s < 64; ++s)
        squareBits[s] = {oneBit[s], 1ULL << (rankOf(s) * 8 + fileOf(s)), 1ULL << diagIndexA1H8[s],
                         1ULL << diagIndexA8H1[s]};
    for (Square s = 0; s < 64; ++s) buildFixedPatterns(s);
    for (Square s = 0; s < 64; ++s) buildSlidingTables(s);
    for (Square a = 0; a < 64; ++a)
        for (Square b = 0; b < 64; ++b) buildLines(a, b);
    for (Square s = 0; s < 64; ++s) buildKingZone(s);
}

}  // namespace vantrel
