// What a finished bughouse search means for the partner: one decision per
// search, from its score, the team's flags and the engine's clock. Kept free
// of side effects so that every case can be checked as a row of a table.
#pragma once

namespace vantrel {

inline constexpr int TROUBLE_SCORE = -20000;  // at or below: ask the partner to sit
inline constexpr int MATED_SCORE = -29909;    // below: mated within 9 moves, sit and let the partner go on

struct PartnerSituation {
    int score = 0;
    bool movePlayable = true;   // the search's move is legal on the game
    bool anyLegalMove = true;   // the game has a legal move at all
    int depth = 0;              // iterations this search completed
    int sitting = 0, partnerSitting = 0, askedPartnerToSit = 0, partnerDead = 0;
    bool askedSitThisThink = false;
    int askDepth = 0;           // iterations of the search that asked
    bool mayWait = true;        // the engine's clock allows holding the move
};

struct PartnerDecision {
    bool waitForPiece = false;  // name the wanted move once, wait for news, search again
    bool searchAgainAtOnce = false;  // the game changed under the search and the clock allows no wait
    bool tellOk = false;        // "go (I am ok)": the trouble that made us ask is over
    bool sitMated = false;      // "sitting (I am mated)" + "go", and wait
    bool askToSit = false;      // "sit (I am in trouble)", then search again without the partner's pieces
    bool tellMatedPartnerGo = false;  // the partner sits mated and we have no mate to wait for
};

PartnerDecision decideForPartner(const PartnerSituation& s);

}  // namespace vantrel
