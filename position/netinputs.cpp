/*
 * Lists the network inputs a position sets, the occupied squares in square order and then the
 * pieces in hand, and returns how many it wrote to out. The Board version unpacks its bitboards
 * into arrays and calls the array version.
 */
#include "position/netinputs.h"

#include "board/tables.h"

namespace vantrel {

int activeNetInputs(const PieceType piece[64], const Color color[64], const int holdings[2][7], Color perspective,
                    int* out) {
    int n = 0;
    for (Square sq = 0; sq < 64; ++sq)
        if (piece[sq] != EMPTY) out[n++] = netSquareInput(perspective, color[sq], piece[sq], sq);
    for (Color owner : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t)
            for (int k = 0; k < holdings[owner][t] && k < MAX_HOLDING; ++k)
                out[n++] = netHandInput(perspective, owner, t, k);
    return n;
}

int activeNetInputs(const Board& b, Color perspective, int* out) {
    PieceType piece[64];
    Color color[64];
    for (Square sq = 0; sq < 64; ++sq) {
        piece[sq] = PieceType(b.pieceOn[sq]);
        // An empty square comes out WHITE, but its colour is never read.
        color[sq] = (b.occupied[BLACK] & oneBit[sq]) ? BLACK : WHITE;
    }
    return activeNetInputs(piece, color, b.holdings, perspective, out);
}

}  // namespace vantrel
