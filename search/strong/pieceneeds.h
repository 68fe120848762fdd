// Bughouse partners ask each other to keep pieces back: a piece that would
// let the opponent on one board drop a mate is worth far more than its value
// in hand to the team that would receive it. Only the board it would land on
// shows this, so the partner there names such pieces ("ptell -q") and the
// strong search here counts a capture that would send one to the opponents'
// side as that much worse.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/strong/strongtune.h"

namespace vantrel {
struct SearchWorker;
}

namespace vantrel::strong {

// Bit t set for PieceType t (pawn to queen).
using PieceSet = std::uint8_t;

// The piece types that, one of them put in the hand of the side to move
// while it holds none, would let it drop a piece of that type that leaves
// the other side without a legal move (mate, or a check only a piece from
// the partner board could block). Plays on a copy of b; an illegal position
// (the side not to move in check) has none.
PieceSet piecesThatWouldMate(const Board& b);

// "-q", "-rn": the letters of a set after a minus sign; "-" alone for none.
// out holds at least 8 bytes.
void pieceSetText(PieceSet set, char* out);
// Reads such a word; false (set unchanged) for any other text.
bool readPieceSetText(const char* word, PieceSet& set);

// The pieces the partner last asked to keep from the opponents' team.
// Written and read on the command thread only; a search sees them through
// its worker, from its root on.
extern PieceSet partnerKeeps;

// What a capture of each piece type sends to the partners, by the capturer's
// colour, in centipawns: the value in hand, more for a piece the partner
// asked to keep when the opponent of the engine (engineColor) captures it.
struct SentWorth {
    int value[2][7];
};
constexpr SentWorth sentWorthFor(PieceSet keeps, Color engineColor) {
    SentWorth worth{};
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) {
            worth.value[c][t] = HAND_VALUE[t] * SENT_WEIGHT / 100;
            if (c != engineColor && (keeps & (1u << t)) != 0) worth.value[c][t] += KEPT_PIECE_EXTRA;
        }
    return worth;
}
// The main worker's root takes the partner's latest request; helpers copy the main worker.
void sentWorthAtRoot(SearchWorker& w);

}  // namespace vantrel::strong
