#include "engine/commands.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "board/version.h"
#include "engine/commandwords.h"
#include "engine/console.h"
#include "engine/gamerecord.h"
#include "engine/learning.h"
#include "engine/notation.h"
#include "engine/parameters.h"
#include "engine/partner.h"
#include "engine/protocol2.h"
#include "engine/searchsettings.h"
#include "engine/uci.h"
#include "engine/usage.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/bughouseclock.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/searchcontrol.h"
#include "search/strong/strongnet.h"
#include "search/strong/strongroot.h"

namespace vantrel {

// ---------------------------------------------------------------------------
//  Command             Effect (replies in quotes)
//  (blank)             ignored
//  beep random bogus draw zchall name set iset post computer protover
//                      ignored
//  level M B I         the game is played on a clock: base B, increment I
//  xboard              interface speaks xboard: game-end notice, hello kibitz
//  learn               learn table on; "Learning is on."
//  analyze             search the side to move without playing
//  hard / easy         pondering on / off
//  result...           end of game; teaches a decided crazyhouse game
//  new accept          ignored: a game starts only with variant or reset
//  variant W / reset   new game, bughouse only for W = bughouse
//  partner [NAME]      partnership begins or ends
//  ?                   move now
//  resign              "1-0 {Black Resigns}" / "0-1 {White Resigns}"
//  personality F       register a personality file
//  hash N              table size in megabytes
//  tellics W           "\ntellics W\n": relays one word
//  rating E O          rating difference E - O
//  sd nullreduct capext checkext forceext qvalue rvalue bvalue nvalue
//  bcfactor nkfactor defactor N
//                      parameter = N
//  time N / otim N     engine's / opponent's clock in centiseconds
//  white / black       side to move; the engine takes the other side
//  go                  the engine plays the side to move
//  quit exit           save what must be saved and end the process
//  undo / remove       take back one / two moves
//  force               the engine plays neither side
//  holding [W] [B]     both hands (bughouse)
//  ptell W1 W2         a message from the partner
//  style classic|strong
//                      the search and evaluation of the next searches
//  evaluation classic|network
//                      the strong style's evaluation: hand-written, or the
//                      network (the default: the built-in net, or the one
//                      evalfile loaded)
//  evalfile PATH       loads an evaluation network; a file that is none keeps the old one
//  help                the list of commands, one a line
//  anything else       a move: "Illegal move: LINE", "It is not your move",
//                      "Tried to play illegal move: LINE"; after protover 2 a
//                      first word that cannot be a move gets
//                      "Error (unknown command): WORD"
// ---------------------------------------------------------------------------

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

int clampToInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Replies that echo the whole line; lines reach here at most a few hundred
// bytes long, and a longer one is cut rather than overrun the buffer.
void replyWithLine(const char* format, const char* line) {
    char text[2 * MAX_WORD_LENGTH + 64];
    std::snprintf(text, sizeof text, format, line);
    output(text);
}

void sendIllegalMove(const char* line) { replyWithLine("Illegal move: %s\n", line); }

}  // namespace

void playSide(Color c) {
    if (c != GameBoard.engineColor) std::swap(GameBoard.clockMs[WHITE], GameBoard.clockMs[BLACK]);
    setEngineColor(GameBoard, c);
}

namespace {

void engineFollowsSideToMoveInAnalysis() {
    if (gameState.analyzeMode) playSide(GameBoard.sideToMove);
}

void learnResult(const char* score) {
    gameState.ratingDiff = std::clamp(gameState.ratingDiff, -500, 500);
    Color winner;
    if (is(score, "1-0")) winner = WHITE;
    else if (is(score, "0-1")) winner = BLACK;
    else return;  // draws and unfinished games teach nothing
    const int value = (GameBoard.engineColor == winner ? 120 : -120) - gameState.ratingDiff / 5;
    learnFromResult(GameBoard, value);
}

void commandResult(const Words& w) {
    if (gameState.crazyhouseMode && gameState.learningOn) learnResult(w.w2());
    resetPartnerState();
    gameState.gameInProgress = 0;
}

void commandResign(const Words&) {
    // The interface's side is the one resigning.
    if (GameBoard.engineColor == WHITE) output("1-0 {Black Resigns}\n");
    else output("0-1 {White Resigns}\n");
    gameState.gameInProgress = 0;
}

void commandTellics(const Words& w) {
    output("\ntellics ");
    output(w.w2());
    output("\n");
}

void commandRating(const Words& w) {
    // Symmetric, so that the search may negate it.
    gameState.ratingDiff = std::clamp((long long)readNumber(w.w2()) - readNumber(w.w3()), -(long long)INT_MAX,
                                      (long long)INT_MAX);
}

void commandParameter(const Words& w) { setParameter(w.w1(), readNumber(w.w2())); }

// Clocks arrive in centiseconds and are kept in milliseconds.
void commandTime(const Words& w) {
    setClock(GameBoard, GameBoard.engineColor, clampToInt(10LL * readNumber(w.w2())));
    clockState.clockKnown = 1;
    clockState.clockAfterOwnMoveKnown = 0;
}

void commandOtim(const Words& w) {
    setClock(GameBoard, otherColor(GameBoard.engineColor), clampToInt(10LL * readNumber(w.w2())));
    clockState.clockKnown = 1;
}

// Seconds, possibly with a fraction; anything else reads as 0.
long long readSeconds(const char* text) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || !(seconds >= 0)) return 0;
    return (long long)(std::min(seconds, 1.0e7) * 1000);
}

// "level MOVES BASE INCREMENT", BASE in minutes or minutes:seconds: the game
// is played on a clock, each side starts with BASE until "time" says more,
// and the increment counts in every budget.
void commandLevel(const Words& w) {
    const char* base = w.word[2];
    long long baseMs = 60000LL * std::max(0, readNumber(base));
    if (const char* colon = std::strchr(base, ':')) baseMs += 1000LL * std::max(0, readNumber(colon + 1));
    for (Color c : {WHITE, BLACK}) setClock(GameBoard, c, clampToInt(baseMs));
    clockState.baseMs = clampToInt(baseMs);
    clockState.incrementMs = clampToInt(readSeconds(w.word[3]));
    clockState.clockKnown = 1;
}

void commandWhite(const Words&) {
    setSideToMove(GameBoard, WHITE);
    playSide(BLACK);
}

void commandBlack(const Words&) {
    setSideToMove(GameBoard, BLACK);
    playSide(WHITE);
}

void commandGo(const Words&) {
    if (!gameState.gameInProgress) return;
    gameState.forceMode = 0;
    gameState.analyzeMode = 0;
    playSide(GameBoard.sideToMove);
    startMoveClock(GameBoard);
    requestThinkAgain();
}

void commandUndo(const Words&) {
    if (takeBackGameMove(GameBoard) != 0) output("Cannot undo move\n");
    interruptSearch();
    engineFollowsSideToMoveInAnalysis();
}

void commandRemove(const Words&) {
    if (GameBoard.ply < 3) {
        output("Cannot remove last move\n");
        return;
    }
    takeBackGameMove(GameBoard);
    takeBackGameMove(GameBoard);
    interruptSearch();
}

void commandForce(const Words&) {
    gameState.forceMode = 1;
    if (gameState.gameInProgress) {
        if (gameState.analyzeMode) interruptSearch();
        else requestThinkAgain();
    }
    gameState.analyzeMode = 0;
}

void commandHolding(const Words& w) {
    if (gameState.crazyhouseMode) return;
    char text[2 * MAX_WORD_LENGTH + 1];
    std::snprintf(text, sizeof text, "%s%s", w.w2(), w.w3());
    setHoldingsFromText(GameBoard, text);
}

void commandMove(const Words& w) {
    if (refusedAsUnknownWord(w) || refusedWithoutVariant(w.line)) return;
    playInterfaceMove(w.w1(), w.line);
}

using Handler = void (*)(const Words&);
struct Command {
    const char* word;
    Handler handler;
};

void ignore(const Words&) {}

void commandStyle(const Words& w) {
    if (is(w.w2(), "classic")) gameState.strongStyle = 0;
    else if (is(w.w2(), "strong")) gameState.strongStyle = 1;
    else replyWithLine("Error (style is classic or strong): %s\n", w.line);
}

void commandEvaluation(const Words& w) {
    if (is(w.w2(), "classic")) strong::chooseNetwork(false);
    else if (!is(w.w2(), "network")) replyWithLine("Error (evaluation is classic or network): %s\n", w.line);
    else if (!strong::chooseNetwork(true)) replyWithLine("Error (no network loaded; evalfile PATH loads one): %s\n", w.line);
}

// The path is the rest of the line, blanks and all.
void commandEvalFile(const Words& w) {
    const char* path = w.line;
    while (isBlank(*path)) ++path;
    while (*path && !isBlank(*path)) ++path;
    while (isBlank(*path)) ++path;
    std::string text = path;
    while (!text.empty() && isBlank(text.back())) text.pop_back();
    std::string error;
    if (text.empty()) replyWithLine("Error (evalfile needs a path): %s\n", w.line);
    else if (!strong::loadNetworkFile(text, error)) output(("Error (" + error + "): evalfile\n").c_str());
}

// Looked up in this order; the first word "result..." is matched before it.
constexpr Command COMMANDS[] = {
    {"", ignore},
    {"beep", ignore}, {"random", ignore}, {"bogus", ignore}, {"draw", ignore},
    {"level", commandLevel}, {"zchall", ignore}, {"name", ignore}, {"set", ignore},
    {"iset", ignore}, {"post", ignore}, {"computer", ignore},
    {"protover", protoverCommand},
    {"xboard", [](const Words&) { gameState.xboardMode = 1; }},
    {"learn",
     [](const Words&) {
         // A file that is still in the way must not be saved over at quit.
         const int loaded = loadLearnFile();
         gameState.learningOn = loaded != LEARN_UNUSABLE;
         if (loaded == LEARN_LOADED) output("Learning is on.\n");
     }},
    {"analyze",
     [](const Words&) {
         gameState.forceMode = 0;
         gameState.analyzeMode = 1;
     }},
    {"hard", [](const Words&) { gameState.ponderEnabled = 1; }},
    {"easy", [](const Words&) { gameState.ponderEnabled = 0; }},
    {"new", ignore}, {"accept", ignore},
    {"variant", [](const Words& w) { startNewGame(w.w2()); }},
    {"reset", [](const Words& w) { startNewGame(w.w2()); }},
    {"partner", [](const Words& w) { partnerCommand(w.w2()); }},
    {"?",
     [](const Words&) {
         stopSitting();
         interruptSearch();
         searchControl.moveNow = 1;
     }},
    {"resign", commandResign},
    {"personality", [](const Words& w) { registerPersonality(w.w2()); }},
    {"hash", [](const Words& w) { setHashSize(readNumber(w.w2())); }},
    {"tellics", commandTellics},
    {"rating", commandRating},
    {"sd", commandParameter}, {"nullreduct", commandParameter}, {"capext", commandParameter},
    {"checkext", commandParameter}, {"forceext", commandParameter}, {"qvalue", commandParameter},
    {"rvalue", commandParameter}, {"bvalue", commandParameter}, {"nvalue", commandParameter},
    {"bcfactor", commandParameter}, {"nkfactor", commandParameter}, {"defactor", commandParameter},
    {"time", commandTime},
    {"otim", commandOtim},
    {"white", commandWhite},
    {"black", commandBlack},
    {"go", commandGo},
    {"quit", [](const Words&) { shutdownAndExit(); }},
    {"exit", [](const Words&) { shutdownAndExit(); }},
    {"undo", commandUndo},
    {"remove", commandRemove},
    {"force", commandForce},
    {"holding", commandHolding},
    {"ptell", [](const Words& w) { ptellCommand(w.w2(), w.w3()); }},
    {"style", commandStyle},
    {"evaluation", commandEvaluation},
    {"evalfile", commandEvalFile},
    {"help", [](const Words&) { sendCommandList(); }},
    {"cores", commandCores}, {"threads", commandCores}, {"memory", commandMemory},
};

}  // namespace

void splitWords(const char* line, Words& w) {
    w.line = line;
    for (auto& word : w.word) word[0] = '\0';
    const char* p = line;
    for (int i = 0; i < MAX_WORDS; ++i) {
        while (isBlank(*p)) ++p;
        if (*p == '\0') return;
        int n = 0;
        for (; *p != '\0' && !isBlank(*p); ++p)
            if (n < MAX_WORD_LENGTH) w.word[i][n++] = *p;
        w.word[i][n] = '\0';
    }
}

int readNumber(const char* text) {
    // strtoll gives 0 for no number and saturates far beyond the int range;
    // pinning to the int range keeps every caller's arithmetic from overflowing.
    return clampToInt(std::strtoll(text, nullptr, 10));
}

bool setHoldingsFromText(Board& b, const char* text) {
    int counts[2][QUEEN + 1] = {};
    const char* p = text;
    for (Color c : {WHITE, BLACK}) {
        p = std::strchr(p, '[');
        if (p == nullptr) return false;
        for (++p; *p != ']'; ++p) {
            PieceType t;
            switch (*p) {
            case 'P': case 'p': t = PAWN; break;
            case 'R': case 'r': t = ROOK; break;
            case 'N': case 'n': t = KNIGHT; break;
            case 'B': case 'b': t = BISHOP; break;
            case 'Q': case 'q': t = QUEEN; break;
            default: return false;  // the text's end, a king, a digit, a blank
            }
            // A hand beyond what the key tables can represent is no real position.
            if (++counts[c][t] > MAX_HOLDING) return false;
        }
        ++p;
    }
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) setHoldingCount(b, c, t, counts[c][t]);
    return true;
}

void startNewGame(const char* variantWord) {
    // Greeting, personality and the closing blank form one kibitz line. A
    // personality file that starts games itself is setting up the game it
    // was chosen for: choosing and greeting again would multiply the games.
    if (!personalityRunning()) {
        if (gameState.xboardMode && !gameState.analyzeMode) {
            output("tellics kibitz Hello from Vantrel ");
            output(VERSION_ID);
        }
        if (personalityCount() > 0) startPersonality();
        if (gameState.xboardMode && !gameState.analyzeMode && gameState.strongStyle) output(" Style: strong");
        output(" \n");
    }
    interruptSearch();
    setupNewGame();
    startMoveClock(GameBoard);
    forgetPartnerTells();
    strong::startStrongGame();
    ageHashTables();
    resetPartnerState();
    gameState.gameInProgress = 1;
    gameState.gameEndSent = 0;
    gameState.crazyhouseMode = !is(variantWord, "bughouse");
    if (gameState.crazyhouseMode) useCrazyhouseRules(GameBoard);
    else useBughouseRules(GameBoard);
    engineFollowsSideToMoveInAnalysis();
}

void stopSitting() {
    partnerState.sitting = 0;
    partnerState.sitAnnounced = 0;
}

void startSitting() {
    // A clock at its floor cannot wait for anybody: the partner hears so.
    if (waitingMustEnd()) {
        partnerTell(CLOCK_IS_LOW_TELL);
        return;
    }
    partnerState.sitting = 1;
    partnerTell("tellics ptell sitting\n");
}

void requestThinkAgain() {
    searchControl.stopSearch = 1;
    searchControl.thinkAgain = 1;
    ageHashTables();
}

void resetPartnerState() {
    partnerState.sitting = 0;
    partnerState.sitAnnounced = 0;
    searchControl.stopSearch = 1;
    searchControl.moveNow = 1;
    searchControl.thinkAgain = 0;
}

void acceptPartnerMove(Move m) {
    partnerState.partnerMove = m;
    searchControl.moveNow = 1;
    partnerState.sitting = 0;
    partnerState.sitAnnounced = 0;
    searchControl.stopSearch = 1;
}

void playInterfaceMove(const char* moveText, const char* line) {
    if (!gameState.gameInProgress) {
        sendIllegalMove(line);
        return;
    }
    const Move m = parseMove(GameBoard, moveText);
    if (!isLegalMove(GameBoard, m)) {
        sendIllegalMove(line);
        return;
    }
    if (GameBoard.sideToMove == GameBoard.engineColor && !gameState.forceMode && !gameState.analyzeMode)
        output("It is not your move");
    if (playGameMove(GameBoard, m, 0) != 0) {
        replyWithLine("Tried to play illegal move: %s\n", line);
        return;
    }
    interruptSearch();
    engineFollowsSideToMoveInAnalysis();
}

namespace {

void executeTableCommand(const Words& w) {
    if (std::strncmp(w.w1(), "result", 6) == 0) {
        commandResult(w);
        return;
    }
    for (const Command& c : COMMANDS)
        if (is(w.w1(), c.word)) {
            c.handler(w);
            return;
        }
    commandMove(w);
}

}  // namespace

void executeCommand(const char* line) {
    if (uciActive()) {
        uciCommand(line);
        return;
    }
    Words w;
    splitWords(line, w);
    if (!executeXboardWord(w)) executeTableCommand(w);
    answerPendingPings();
}

}  // namespace vantrel
