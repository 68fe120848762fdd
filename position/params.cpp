/*
 * Scales the drawn grids into one value per colour, piece and square, then compares the finished
 * king values to find the squares clearly worse than each king square. buildPlacementTables needs
 * the final defactor beforehand, because the tables store products, and it must fill the king
 * values before deriving the king sets.
 */
#include "position/params.h"

#include "board/types.h"

namespace vantrel {

EvalParams evalParams;
std::int32_t placementTable[2][7][64];
std::uint64_t worseKingSquares[2][64];
alignas(16) std::int8_t worseKingLanes[2][64][32];

namespace {

// Drawn from white's side: first row rank 8, last row rank 1, columns a to h.
// Rooks, knights and bishops have no placement value.
constexpr std::int32_t PAWN_BASE[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {3, 4, 3, 3, 3, 3, 4, 3},
    {0, 0, 0, 3, 3, 0, 0, 0},
    {0, 0, 0, 3, 3, 0, 0, 0},
    {-2, -1, 0, 2, 2, 0, -1, -2},
    {-2, -1, 0, 0, 0, 0, -1, -2},
    {4, 6, 2, -4, -6, 4, 8, 4},
    {0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr std::int32_t QUEEN_BASE[8][8] = {
    {-10, -10, -10, -10, -10, -10, -10, -10},
    {-10, -10, -10, -10, -10, -10, -10, -10},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-12, -12, -10, -8, -8, -10, -12, -12},
    {-16, -14, -10, -4, -8, -10, -14, -16},
};
constexpr std::int32_t KING_BASE[8][8] = {
    {-10, -18, -25, -25, -25, -25, -18, -10},
    {-18, -25, -25, -25, -25, -25, -25, -18},
    {-25, -35, -35, -35, -35, -35, -35, -25},
    {-25, -35, -35, -35, -35, -35, -35, -25},
    {-18, -25, -35, -35, -35, -35, -25, -18},
    {-10, -18, -25, -25, -25, -25, -25, -10},
    {-2, -6, -11, -11, -11, -11, -6, -2},
    {1, 2, 1, 0, 1, 0, 2, 1},
};

void buildFrom(PieceType t, const std::int32_t base[8][8]) {
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            // Squares are numbered file * 8 + rank, and black gets the mirrored rank. With
            // defactor 2, the -6 drawn on e2 becomes -12 at white's 33 (e2) and black's 38 (e7).
            std::int32_t b = base[7 - r][f];
            placementTable[WHITE][t][f * 8 + r] = evalParams.defactor * b;
            placementTable[BLACK][t][f * 8 + (7 - r)] = evalParams.defactor * b;
        }
}

}  // namespace

void buildPlacementTables() {
    for (auto& side : placementTable)
        for (auto& piece : side)
            for (auto& v : piece) v = 0;
    buildFrom(PAWN, PAWN_BASE);
    buildFrom(QUEEN, QUEEN_BASE);
    buildFrom(KING, KING_BASE);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 64; ++k) {
            worseKingSquares[c][k] = 0;
            // The margin applies to scaled values, so defactor alters the sets: for a white king
            // on g1, g2 counts as worse with factor 2 (-12 + 10 < 4) but not with factor 1 (-6 +
            // 10 > 2).
            for (int s = 0; s < 64; ++s)
                if (placementTable[c][KING][s] + 10 < placementTable[c][KING][k]) worseKingSquares[c][k] |= 1ULL << s;
            // A king on the h-file starts at file 6, so lanes 16 to 31 fall off the board; the
            // file < 8 test leaves them 0 and prevents an oversized shift.
            const int first = fileOf(k) > 0 ? fileOf(k) - 1 : 0;
            for (int lane = 0; lane < 32; ++lane) {
                const int file = first + lane / 8;
                worseKingLanes[c][k][lane] = file < 8 && ((worseKingSquares[c][k] >> (file * 8 + lane % 8)) & 1);
            }
        }
}

}  // namespace vantrel
