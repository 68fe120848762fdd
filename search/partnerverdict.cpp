#include "search/partnerverdict.h"

#include "search/search.h"

namespace vantrel {

PartnerDecision decideForPartner(const PartnerSituation& s) {
    PartnerDecision d;
    if (!s.movePlayable) {
        // Without any legal move there is nothing to play but to wait; a
        // move the game no longer has is searched anew, at once when the clock is low.
        if (s.anyLegalMove && !s.mayWait) d.searchAgainAtOnce = true;
        else d.waitForPiece = true;
        // Without a move the score is no judgement of the position.
        if (!s.anyLegalMove || s.score == -INFINITE_SCORE) return d;
    }
    // A deeper look may lift the trouble that asked the partner to sit; the
    // shallow search that follows the request at once may not.
    if (s.score > TROUBLE_SCORE && s.askedPartnerToSit == 1 && (!s.askedSitThisThink || s.depth >= s.askDepth))
        d.tellOk = true;
    // The partner may sit because it was asked to (the mated engine's "go"
    // releases it) or because it waits itself.
    const bool partnerWaits = s.partnerSitting == 1 && s.askedPartnerToSit == 0;
    if (s.score < MATED_SCORE) {
        // Of a team only one waits: with the partner waiting, or the clock
        // low, the mated engine plays on.
        if (s.sitting == 0 && !partnerWaits && s.mayWait) d.sitMated = true;
    } else if (s.score <= TROUBLE_SCORE && s.partnerSitting == 0) {
        d.askToSit = true;
    }
    if (s.partnerDead == 1 && s.score <= DECISIVE_SCORE) d.tellMatedPartnerGo = true;
    return d;
}

}  // namespace vantrel
