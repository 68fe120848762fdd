#include "engine/partner.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/enginestate.h"
#include "engine/commands.h"
#include "engine/console.h"
#include "engine/notation.h"

namespace vantrel {

PartnerIdentity partnerIdentity;

namespace {

bool sameWord(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool isAnyOf(const char* word, std::initializer_list<const char*> choices) {
    for (const char* c : choices)
        if (sameWord(word, c)) return true;
    return false;
}

constexpr char BELL = 7;

}  // namespace

void partnerHelp(const char* topic) {
    if (sameWord(topic, "intro"))
        output("tellics ptell Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I "
               "understand and please visit https://vantrel.example.org\n");
    else if (isAnyOf(topic, {"sitting", "frozen"}))
        output("tellics ptell if you tell me that you are sitting I know that no stuff comes for me or "
               "my opponent. \n");
    else if (isAnyOf(topic, {"sit", "go"}))
        output("tellics ptell sit means to sit, go means to stop sitting. \n");
    else if (sameWord(topic, "flag"))
        output("tellics ptell Use flag to tell me to flag my opponent (I usally have autoflag on, but "
               "sometimes I forget).\n");
    else if (sameWord(topic, "abort"))
        output("tellics ptell Use abort to make me offer or accept an abort request\n");
    else if (topic[0] == '\0')
        output("tellics ptell I understand the following commands:  sitting/frozen, sit, go/move, flag "
               "and abort. Also If you tell me a move then I'll play it. Tell me help <the command> for "
               "help on that command.\n");
    else {
        char text[sizeof partnerIdentity.name + 64];
        std::snprintf(text, sizeof text, "tellics ptell Sorry I don't have help on %s\n", topic);
        output(text);
    }
}

void partnerCommand(const char* name) {
    if (name[0] == '\0') {
        partnerIdentity.name[0] = '\0';
        partnerState.hasPartner = 0;
        output("tellics set formula f4 && f2\n");
        return;
    }
    if (std::strcmp(name, partnerIdentity.name) == 0) return;
    // The server may ring the bell in front of the handle.
    if (name[0] == BELL) ++name;
    std::snprintf(partnerIdentity.name, sizeof partnerIdentity.name, "%s", name);
    partnerState.hasPartner = 1;
    partnerHelp("intro");
    output("tellics set formula f4 && f1 \n");
    output("tellics unseek\n");
}

int handlePartnerMessage(const char* word1, const char* word2) {
    if (sameWord(word1, "help")) {
        partnerHelp(word2);
        return 1;
    }
    // A crazyhouse game has no partner board to coordinate with.
    if (gameState.crazyhouseMode && gameState.gameInProgress) return 1;
    // The partner's move is only a signal to move now; the engine plays its own choice.
    const Move m = parseMove(GameBoard, word1);
    if (isMove(m)) {
        acceptPartnerMove(m);
        return 0;
    }
    if (isAnyOf(word1, {"sitting", "frozen"})) {
        partnerState.partnerSitting = 1;
        stopSitting();
        return 0;
    }
    if (sameWord(word1, "sit")) {
        startSitting();
        return 0;
    }
    if (sameWord(word1, "go")) {
        partnerState.partnerSaidGo = 1;
        stopSitting();
        interruptSearch();  // no longer sitting, so this stops the search
        return 0;
    }
    if (sameWord(word1, "flag")) {
        output("tellics flag\n");
        return 0;
    }
    if (sameWord(word1, "cancel")) {
        partnerState.partnerSitting = 0;
        stopSitting();
        return 0;
    }
    if (sameWord(word1, "abort")) {
        output("tellics abort\n");
        return 0;
    }
    if (isAnyOf(word1, {"hi", "hello", "hiya", "hi!"})) {
        output("tellics ptell hi!\n");
        return 1;
    }
    return -1;
}

void ptellCommand(const char* word1, const char* word2) {
    partnerState.hasPartner = 1;
    if (handlePartnerMessage(word1, word2) != -1) return;
    // Two programs must not apologise to each other forever.
    if (std::strstr(word1, "Sorry") != nullptr || std::strstr(word1, "OK,") != nullptr) return;
    char text[2 * sizeof partnerIdentity.name + 64];
    std::snprintf(text, sizeof text, "tellics ptell Sorry , I didn't understand %s %s\n", word1, word2);
    output(text);
}

}  // namespace vantrel
