// Talk with the bughouse partner: the "partner" and "ptell" commands, the
// handler of the partner's messages and the help texts sent back.
#pragma once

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

// Every line for the partner goes through here ("tellics ptell ...\n", one
// or more lines). A text already sent while the game has not changed since
// (same position, same hands) is not sent again: two programs that answer
// each other's lines would otherwise trade them for ever.
void partnerTell(const char* text);
// A new game or a new partner: nothing has been told yet.
void forgetPartnerTells();

// What the engine knows of its partner beyond the flags of its vocabulary:
// the partner said it is mated and sits until told "go"; it was greeted.
struct PartnerNews {
    int partnerDead = 0;
    int greeted = 0;  // the partner's greeting was answered in this game
};
extern PartnerNews partnerNews;

}  // namespace vantrel
