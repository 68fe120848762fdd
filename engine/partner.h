// Talk with the bughouse partner: the "partner" and "ptell" commands, the
// handler of the partner's messages and the help texts sent back.
#pragma once

#include "search/enginecalls.h"
#include "search/gamestate.h"

namespace vantrel {

// The partner's handle as the server last reported it; empty without partner.
struct PartnerIdentity {
    char name[512] = "";
};
extern PartnerIdentity partnerIdentity;

// "partner NAME" (NAME may be empty: the partnership ended).
void partnerCommand(const char* name);
// "ptell WORD1 WORD2": a message from the partner; unknown words get an apology.
void ptellCommand(const char* word1, const char* word2);
// -1 when word1 matched nothing, otherwise 0 or 1. Words ignore letter case.
int handlePartnerMessage(const char* word1, const char* word2);
// Sends the one help line of topic (any case; empty for the command list).
void partnerHelp(const char* topic);

// partnerTell: board/enginecalls.h.
// A new game or a new partner: nothing has been told yet.
void forgetPartnerTells();
// PartnerNews: search/gamestate.h.

}  // namespace vantrel
