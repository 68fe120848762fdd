#include "board/history.h"

#include <cassert>
#include <initializer_list>

namespace vantrel {


void resetHistory() {
    for (PieceType t = PAWN; t <= KING; ++t)
        for (Color c : {WHITE, BLACK}) {
            moveHistoryTables.preferredTargets[t][c][0] = CENTRE_SQUARES;
            moveHistoryTables.preferredTargets[t][c][1] = 0;
            for (Square s = 0; s < 64; ++s)
                moveHistoryTables.historyCount[s][t][c][0] = moveHistoryTables.historyCount[s][t][c][1] = 0;
        }
}

// Each colour owns a fixed pool of preferred entries: a square joins a set only
// by pushing out a weaker entry of the same colour. King sets are never
// scanned, so their starting squares stay for the whole game.
void recordHistory(MoveHistory& h, Color m, Move move, int depth) {
    assert(isMove(move) && moveTo(move) < 64 && depth >= 0);
    const PieceType t = movePiece(move);
    const int kind = isDrop(move) ? 1 : 0;
    const Square to = moveTo(move);

    std::uint64_t& count = h.historyCount[to][t][m][kind];
    count += std::uint64_t(depth);
    const Bitboard toBit = 1ULL << to;
    if (h.preferredTargets[t][m][kind] & toBit) return;

    for (PieceType i = PAWN; i <= QUEEN; ++i)
        for (int k = 0; k < 2; ++k)
            for (Bitboard members = h.preferredTargets[i][m][k]; members;) {
                const Square g = popLowest(members);
                if (h.historyCount[g][i][m][k] < count) {
                    h.preferredTargets[i][m][k] &= ~(1ULL << g);
                    h.preferredTargets[t][m][kind] |= toBit;
                    return;
                }
            }
}

void ageHistory() {
    for (auto& bySquare : moveHistoryTables.historyCount)
        for (auto& byPiece : bySquare)
            for (auto& byColour : byPiece)
                for (auto& count : byColour) count /= 5;
}

}  // namespace vantrel
