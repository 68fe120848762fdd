#include "engine/protocol2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/clock.h"
#include "board/version.h"
#include "engine/commands.h"
#include "engine/console.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "engine/xboardoptions.h"
#include "position/fen.h"
#include "position/legal.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/think.h"
#include "search/timecap.h"

namespace vantrel {

ProtocolState protocolState;

// ---------------------------------------------------------------------------
//  Beside the command table, the words of the xboard protocol it lacks:
//  Word            Answer (replies in quotes)
//  accepted X, rejected X, ics H
//                  ignored: replies to the features, or nothing to change
//  cores N, memory N
//                  threads and table megabytes for the searches from the next
//                  one on; a bad N gets "Error (REASON): cores N"
//  Only after "protover N" (N >= 2), where a version-1 engine answers otherwise:
//  go              as the table; without a game "Error (no game in progress...)"
//  ping N          "pong N", after the engine's move when it is to move
//  setboard FEN    the position; "Error (REASON): setboard FEN" keeps the old one
//  playother       the engine plays the side not to move
//  usermove M      the move M
//  option N=V      a setting of xboard's Engine Settings dialog (Style, Hash,
//                  Threads, Ponder, Learning), as its own command sets it
//  new             the game so far is over; until "variant crazyhouse" or
//                  "variant bughouse" the interface's game has no hands, and
//                  setboard, go, playother, usermove, analyze, an edit block
//                  and moves get "tellusererror Vantrel plays only crazyhouse
//                  and bughouse" (once a game) and "Error (only crazyhouse and
//                  bughouse are played): LINE"; its result teaches nothing
//  variant W       as the table for crazyhouse and bughouse; any other W is
//                  refused so, and the game is then one without hands
//  In either version:
//  edit ... .      the position from piece lines (c, #, Pe4, xe4); hands empty
//  analyze         as the table, and the engine takes the side to move
//  exit            in analysis: leaves it, as force does; otherwise quits
//  .               "stat01: ..." while analysing, otherwise nothing; after
//                  "protover 2" the periodic status line is not sent, and no
//                  line ends in "\r"
//  post / nopost   thinking output on / off
//  st N            N seconds a move, never more than the clock allows; "level" ends it
//  hint            "Hint: MOVE", the move the engine ponders on or would play
//                  here, when it has searched the position; otherwise nothing
//  bk              a one-line note that there is no book, then an empty line
//  pause resume option egtpath nps exclude include setscore lift put
//  hover           "Error (unknown command): WORD"
//  Every other line goes to the command table. After "protover 2" a line it
//  would read as a move gets "Error (unknown command): WORD" when its first
//  word cannot be a move in any position (foo, Result, d).
// ---------------------------------------------------------------------------

namespace {

constexpr const char* FEATURES[] = {
    // The name interfaces show, and the games they may offer the engine.
    "feature myname=\"Vantrel " VANTREL_VERSION_ID "\" variants=\"crazyhouse,bughouse\"\n",
    // Synchronisation and set-up by FEN; playother and colors=0 spare the
    // engine the white and black words, which also clear an en-passant chance.
    "feature ping=1 setboard=1 playother=1 colors=0\n",
    // Moves stay bare coordinates both ways; clocks come with every move;
    // analysis works; the engine plays every game out, so draw offers are
    // not sent; it times itself by the wall clock, not by nodes.
    "feature usermove=0 san=0 time=1 analyze=1 draw=0 nps=0\n",
    // It reads "quit" and polls its input, so it wants no signals, and it
    // plays any number of games in one process.
    "feature sigint=0 sigterm=0 reuse=1\n",
    // The interface may give it threads and a table size ("cores", "memory").
    "feature smp=1 memory=1\n",
};

// Words of the protocol the engine has no use for: an interface that sends
// them anyway learns so, and takes the answer for no rejected move.
constexpr const char* UNSUPPORTED[] = {"pause", "resume", "option", "egtpath", "nps",
                                       "exclude", "include", "setscore", "lift", "put", "hover"};
constexpr const char* IGNORED[] = {"accepted", "rejected", "ics"};
constexpr const char* PLAYED_VARIANTS[] = {"crazyhouse", "bughouse"};
// The words that would set up, search or play the interface's game.
constexpr const char* PLAYING_WORDS[] = {"setboard", "go", "playother", "usermove", "analyze"};


bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

template <std::size_t N>
bool isOneOf(const char* word, const char* const (&list)[N]) {
    for (const char* w : list)
        if (is(word, w)) return true;
    return false;
}

void sendFormatted(const char* format, const char* a, const char* b = "") {
    char text[2 * MAX_WORD_LENGTH + 128];
    std::snprintf(text, sizeof text, format, a, b);
    output(text);
}

bool engineToMove() {
    return gameState.gameInProgress && !gameState.forceMode && !gameState.analyzeMode &&
           GameBoard.sideToMove == GameBoard.engineColor;
}

// What the rest of the line says after its first word.
const char* textAfterFirstWord(const char* line) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    return p;
}

// ---- A game without hands ----
// An interface that wants normal chess sends "new" and no variant (PyChess
// then sets the position up and says go). Under crazyhouse rules the engine
// would drop pieces the interface's rules do not have, so it takes no part in
// that game: the interface shows the user why, and every word that would play
// the game is refused.

void awaitVariant() {
    // As when "new" changed nothing, the game it ends sends no game-end notice.
    if (gameState.gameInProgress) {
        interruptSearch();
        gameState.gameInProgress = 0;
        gameState.gameEndSent = 1;
    }
    protocolState.variantAwaited = 1;
    protocolState.refusalTold = 0;
}

void refuseGameWithoutHands(const char* line) {
    if (!protocolState.refusalTold) {
        output("tellusererror Vantrel plays only crazyhouse and bughouse\n");
        protocolState.refusalTold = 1;
    }
    sendFormatted("Error (only crazyhouse and bughouse are played): %s\n", line);
}

// Whether the word chooses the game's rules, and the game may go on to the table.
bool variantAccepted(const Words& w) {
    if (isOneOf(w.w2(), PLAYED_VARIANTS)) {
        protocolState.variantAwaited = 0;
        return true;
    }
    awaitVariant();
    refuseGameWithoutHands(w.line);
    return false;
}

// A new position is a new start for everything that followed the old one.
void positionWasSet() {
    interruptSearch();
    ageHashTables();
    resetPartnerState();
    searchTotals.learnHorizon = 0;
    gameState.gameInProgress = 1;
    gameState.gameEndSent = 0;
    startMoveClock(GameBoard);
    if (gameState.analyzeMode) playSide(GameBoard.sideToMove);
}

void commandPing(const Words& w) {
    if (w.w2()[0] == '\0') {
        output("Error (ping needs a number): ping\n");
        return;
    }
    if (!engineToMove()) {
        sendFormatted("pong %s\n", w.w2());
        return;
    }
    ProtocolState& p = protocolState;
    if (p.pendingPings == MAX_PENDING_PINGS) {
        // The interface waits for its latest ping; the oldest can go.
        std::memmove(p.pingWords[0], p.pingWords[1], sizeof p.pingWords - sizeof p.pingWords[0]);
        --p.pendingPings;
    }
    std::snprintf(p.pingWords[p.pendingPings++], PING_WORD_SIZE, "%.*s", PING_WORD_SIZE - 1, w.w2());
}

void commandSetboard(const Words& w) {
    PositionSetup setup;
    const char* error = readFen(textAfterFirstWord(w.line), setup);
    if (error == nullptr) error = setPosition(GameBoard, setup);
    if (error != nullptr) {
        sendFormatted("Error (%s): %s\n", error, w.line);
        return;
    }
    positionWasSet();
}

// ---- The edit block: "c" switches colour, "#" clears, "Pe4" puts, "xe4" empties, "." ends ----

struct EditState {
    PositionSetup setup;
    Color color = WHITE;
    bool refused = false;  // a line of the block could not be read
};
EditState edit;

void beginEdit() {
    EditState e;
    for (Square sq = 0; sq < 64; ++sq) {
        e.setup.piece[sq] = PieceType(GameBoard.pieceOn[sq]);
        e.setup.color[sq] = (GameBoard.occupied[BLACK] >> sq) & 1 ? BLACK : WHITE;
    }
    e.setup.promoted = GameBoard.promoted;
    e.setup.sideToMove = GameBoard.sideToMove;
    edit = e;
    protocolState.editing = 1;
}

PieceType editPiece(char c) {
    switch (c) {
    case 'P': case 'p': return PAWN;
    case 'R': case 'r': return ROOK;
    case 'N': case 'n': return KNIGHT;
    case 'B': case 'b': return BISHOP;
    case 'Q': case 'q': return QUEEN;
    case 'K': case 'k': return KING;
    default: return EMPTY;
    }
}

bool editSquareLine(const char* word) {
    if (std::strlen(word) != 3 || word[1] < 'a' || word[1] > 'h' || word[2] < '1' || word[2] > '8') return false;
    const Square sq = makeSquare(word[1] - 'a', word[2] - '1');
    const bool clear = word[0] == 'x' || word[0] == 'X';
    const PieceType t = editPiece(word[0]);
    if (!clear && t == EMPTY) return false;
    edit.setup.piece[sq] = clear ? EMPTY : t;
    edit.setup.color[sq] = edit.color;
    edit.setup.promoted &= ~(Bitboard(1) << sq);
    return true;
}

void endEdit() {
    protocolState.editing = 0;
    if (edit.refused) {
        output("Error (position not set, the block had unreadable lines): edit\n");
        return;
    }
    // The block cannot say more than the pieces: castling follows the king
    // and rook squares, no en-passant capture, nothing in hand.
    if (refusedWithoutVariant("edit")) return;
    castlingFromPlacement(edit.setup);
    edit.setup.epSquare = NO_EP;
    if (const char* error = setPosition(GameBoard, edit.setup)) {
        sendFormatted("Error (%s): edit\n", error);
        return;
    }
    positionWasSet();
}

bool editLine(const Words& w) {
    if (is(w.w1(), "quit")) return false;  // the interface may be gone mid-block
    if (is(w.w1(), ".")) endEdit();
    else if (is(w.w1(), "c")) edit.color = otherColor(edit.color);
    else if (is(w.w1(), "#")) {
        for (auto& t : edit.setup.piece) t = EMPTY;
        edit.setup.promoted = 0;
    } else if (w.w1()[0] != '\0' && (w.w2()[0] != '\0' || !editSquareLine(w.w1()))) {
        edit.refused = true;
        sendFormatted("Error (unreadable edit line): %s\n", w.line);
    }
    return true;
}

// ---- Analysis, thinking output, moves ----

void commandAnalyze() {
    gameState.forceMode = 0;
    gameState.analyzeMode = 1;
    // The analysis is of the side to move, whoever that is, from the first moment.
    playSide(GameBoard.sideToMove);
    interruptSearch();
}

// The move the engine would ponder on or play here: pondering's favourite,
// else what a search of this very position chose (an analysis too). Only then
// the table, and only a searched result: a bound's move is merely the first
// that was tried.
void commandHint() {
    Move hint = ponderedMove();
    if (!isLegalMove(GameBoard, hint)) hint = rootChoiceFor(GameBoard);
    if (!isLegalMove(GameBoard, hint)) {
        const HashEntry* entry = probeHash(GameBoard);
        hint = entry && entry->bound() == BOUND_EXACT ? entry->move : MOVE_END;
    }
    if (!isMove(hint) || !isLegalMove(GameBoard, hint)) return;
    char text[MOVE_TEXT_SIZE];
    moveToText(hint, text);
    sendFormatted("Hint: %s\n", text);
}

// "st N": at most N seconds a move. The engine stops a little short, so that
// its move is out before the interface's clock has counted N seconds.
void commandSt(const Words& w) {
    const double ms = 1000.0 * readNumber(w.w2());
    clockState.fixedMoveMs = fixedMoveTimeMs(ms);
}

void commandPlayother() {
    if (!gameState.gameInProgress) return;
    gameState.forceMode = 0;
    gameState.analyzeMode = 0;
    playSide(otherColor(GameBoard.sideToMove));
    startMoveClock(GameBoard);
    interruptSearch();
}

}  // namespace

void protoverCommand(const Words& w) {
    const int version = readNumber(w.w2());
    if (version < 2) return;
    protocolState.version = version;
    interfaceOptions.wholeLines = 1;
    for (const char* line : FEATURES) output(line);
    sendXboardOptionFeatures();
    output("feature done=1\n");
}

// Words only a version-2 interface sends, or whose version-1 reply an
// interface may rely on ("ping" and "setboard" are no commands before it).
bool executeVersion2Word(const Words& w) {
    const char* word = w.w1();
    if (is(word, "new")) {
        awaitVariant();
        return true;
    }
    if (is(word, "variant")) return !variantAccepted(w);
    if (is(word, "reset")) protocolState.variantAwaited = 0;  // the engine's own word starts its own game
    if (protocolState.variantAwaited && std::strncmp(word, "result", 6) == 0) {
        // The game was never the engine's; the one before it has taught already.
        resetPartnerState();
        return true;
    }
    if (isOneOf(word, PLAYING_WORDS) && refusedWithoutVariant(w.line)) return true;
    if (is(word, "go") && !gameState.gameInProgress) {
        // A game the engine cannot play (normal chess starts without "variant").
        output("Error (no game in progress: variant crazyhouse or variant bughouse starts one): go\n");
        return true;
    }
    if (is(word, "ping")) commandPing(w);
    else if (is(word, "setboard")) commandSetboard(w);
    else if (is(word, "playother")) commandPlayother();
    else if (is(word, "usermove")) playInterfaceMove(w.w2(), w.w2());
    else if (is(word, "option")) xboardOptionCommand(w);
    else return false;
    return true;
}

bool executeXboardWord(const Words& w) {
    if (protocolState.editing) return editLine(w);
    const char* word = w.w1();
    if (protocol2Active() && executeVersion2Word(w)) return true;
    if (isOneOf(word, IGNORED)) return true;
    if (isOneOf(word, UNSUPPORTED)) {
        sendFormatted("Error (unknown command): %s\n", word);
        return true;
    }
    if (is(word, "level")) clockState.fixedMoveMs = 0;  // a clock again, not a time per move; the table reads it
    if (is(word, "edit")) beginEdit();
    else if (is(word, "analyze")) commandAnalyze();
    else if (is(word, "exit") && gameState.analyzeMode) executeCommand("force");
    else if (is(word, ".")) { if (gameState.analyzeMode) sendAnalysisStatus(); }
    else if (is(word, "post")) interfaceOptions.postThinking = 1;
    else if (is(word, "nopost")) interfaceOptions.postThinking = 0;
    else if (is(word, "st")) commandSt(w);
    else if (is(word, "hint")) commandHint();
    else if (is(word, "bk")) output(" Vantrel has no opening book.\n\n");
    else return false;
    return true;
}

bool refusedAsUnknownWord(const Words& w) {
    // With usermove=0 a move comes bare, so only a word that no position makes
    // a move is refused as a command; any other keeps its Illegal move reply.
    if (!protocol2Active() || mayBeMoveText(w.w1())) return false;
    sendFormatted("Error (unknown command): %s\n", w.w1());
    return true;
}

bool refusedWithoutVariant(const char* line) {
    if (!protocol2Active() || !protocolState.variantAwaited) return false;
    refuseGameWithoutHands(line);
    return true;
}

void answerPendingPings() {
    ProtocolState& p = protocolState;
    if (p.pendingPings == 0 || engineToMove()) return;
    for (int i = 0; i < p.pendingPings; ++i) sendFormatted("pong %s\n", p.pingWords[i]);
    p.pendingPings = 0;
}

void sendAnalysisStatus() {
    static Move legal[MOVE_LIST_CAPACITY];
    const int total = legalMoves(GameBoard, legal);
    const int index = searchState.rootMoveIndex;
    const Move current = searchStacks.moveStack[0][index];
    char moveText[MOVE_TEXT_SIZE] = "";
    // Before the first search of the position the list holds nothing yet.
    if (isLegalMove(GameBoard, current)) moveToText(current, moveText);
    const int left = total - index - 1 > 0 ? total - index - 1 : 0;
    char text[160];
    std::snprintf(text, sizeof text, "stat01: %d %llu %d %d %d %s\n",
                  (int(nowMilliseconds()) - rootState.searchStartTime) / 10,
                  (unsigned long long)searchCounters.nodeCount, searchState.iteration, left, total, moveText);
    output(text);
}

}  // namespace vantrel
