#include "engine/partner.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/commands.h"
#include "engine/console.h"
#include "engine/notation.h"
#include "engine/partnerpieces.h"
#include "search/gamestate.h"
#include "search/searchcontrol.h"

namespace vantrel {

PartnerIdentity partnerIdentity;
PartnerNews partnerNews;

namespace {

// The texts told to the partner since the game last changed.
struct TellGuard {
    static constexpr int SIZE = 32;
    std::uint64_t key = 0;
    int ply = -1;
    std::uint64_t sent[SIZE] = {};
    int count = 0;
};
TellGuard tellGuard;

std::uint64_t textHash(const char* text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const char* p = text; *p != '\0'; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
    return h;
}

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

// The first word with the punctuation around it gone ("Hello!" -> hello).
bool isWordOf(const char* word, std::initializer_list<const char*> choices) {
    char bare[32];
    int n = 0;
    for (const char* p = word; *p != '\0' && n < 31; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p))) bare[n++] = *p;
    bare[n] = '\0';
    return n > 0 && isAnyOf(bare, choices);
}

// Help lines answer the partner's own request, so they are always sent.
// Lines a partner sends that need no answer: the greetings, help and status
// lines of this engine (another copy may be the partner) and of the other
// programs that play bughouse on the servers, their piece requests ("++n",
// "---trades") and the clock reports fairy-stockfish sends a partner of its
// own kind ("time 5998"), which this engine has no use for.
bool needsNoAnswer(const char* word1, const char* word2) {
    struct Opening {
        const char *first, *second;  // second "" matches any
    };
    static constexpr Opening LINES[] = {
        {"Hi.", "Thanks"}, {"if", "you"}, {"sit", "means"}, {"Use", ""}, {"I", "understand"},
        {"moving", "on,"}, {"For", "help"}, {"Ok,", ""}, {"You", "can"}, {"partner", ""},
        {"Commands", "that"}, {"I", "listen"}, {"Tell", "'help"}, {"I", "play"}, {"time", ""}, {"otim", ""},
    };
    for (const Opening& l : LINES)
        if (sameWord(word1, l.first) && (l.second[0] == '\0' || sameWord(word2, l.second))) return true;
    return word1[0] == '+' || word1[0] == '-';
}

// The partner takes up a request to sit (sjeng: "Ok, I sit next move. Tell
// me when to go."; fairy-stockfish: "I sit, tell me 'go' to continue").
bool saysItSits(const char* word1, const char* word2) {
    return (sameWord(word1, "Ok,") && sameWord(word2, "I")) || (sameWord(word1, "I") && sameWord(word2, "sit,"));
}

// The partner is mated and will sit until it is told "go" ("dead"; sjeng:
// "I am forcedly mated (dead). Tell me 'go' ..."): no pieces come from its
// board, and of a team only one may wait.
bool saysItIsMated(const char* word1, const char* word2) {
    return sameWord(word1, "dead") || (sameWord(word1, "I") && sameWord(word2, "am"));
}

void partnerIsMated() {
    partnerState.partnerSitting = 1;
    partnerNews.partnerDead = 1;
    stopSitting();
    interruptSearch();
}

}  // namespace

void partnerTell(const char* text) {
    TellGuard& g = tellGuard;
    if (GameBoard.hashKey != g.key || GameBoard.ply != g.ply) {
        g.key = GameBoard.hashKey;
        g.ply = GameBoard.ply;
        g.count = 0;
    }
    const std::uint64_t h = textHash(text);
    for (int i = 0; i < g.count; ++i)
        if (g.sent[i] == h) return;
    if (g.count < TellGuard::SIZE) g.sent[g.count++] = h;
    output(text);
}

void forgetPartnerTells() {
    tellGuard = TellGuard{};
    partnerNews.greeted = 0;
    forgetPartnerPieces();
}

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
    // The server may ring the bell in front of the handle; the same partner
    // told again is no new partner.
    if (name[0] == BELL) ++name;
    if (std::strcmp(name, partnerIdentity.name) == 0) return;
    std::snprintf(partnerIdentity.name, sizeof partnerIdentity.name, "%s", name);
    partnerState.hasPartner = 1;
    forgetPartnerTells();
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
    if (isAnyOf(word1, {"sitting", "frozen"}) || saysItSits(word1, word2)) {
        partnerState.partnerSitting = 1;
        stopSitting();
        return 0;
    }
    if (needsNoAnswer(word1, word2)) return 1;
    if (saysItIsMated(word1, word2)) {
        partnerIsMated();
        return 0;
    }
    if (sameWord(word1, "sit")) {
        startSitting();
        return 0;
    }
    // "move" is the help's other word for "go"; a partner asking for fast
    // play wants this move now as well.
    if (isAnyOf(word1, {"go", "move", "fast"})) {
        partnerState.partnerSaidGo = 1;
        stopSitting();
        interruptSearch();  // no longer sitting, so this stops the search
        return 0;
    }
    if (sameWord(word1, "flag")) {
        output("tellics flag\n");
        return 0;
    }
    // "x" and "slow" take back what the partner asked for.
    if (isAnyOf(word1, {"cancel", "x", "slow"})) {
        partnerState.partnerSitting = 0;
        partnerNews.partnerDead = 0;
        stopSitting();
        return 0;
    }
    if (sameWord(word1, "abort")) {
        output("tellics abort\n");
        return 0;
    }
    // Greeted back once a game: a partner that answers a greeting with one
    // of its own (sjeng: "Greetings.") would otherwise be greeted at every move.
    if (isWordOf(word1, {"hi", "hello", "hiya", "greetings"})) {
        if (!partnerNews.greeted) partnerTell("tellics ptell hi!\n");
        partnerNews.greeted = 1;
        return 1;
    }
    return -1;
}

void ptellCommand(const char* word1, const char* word2) {
    partnerState.hasPartner = 1;
    if (takePartnerPieceRequest(word1, word2)) return;
    if (handlePartnerMessage(word1, word2) != -1) return;
    // Two programs must not apologise to each other forever.
    if (std::strstr(word1, "Sorry") != nullptr || std::strstr(word1, "OK,") != nullptr) return;
    char text[2 * sizeof partnerIdentity.name + 64];
    std::snprintf(text, sizeof text, "tellics ptell Sorry , I didn't understand %s %s\n", word1, word2);
    partnerTell(text);
}

}  // namespace vantrel
