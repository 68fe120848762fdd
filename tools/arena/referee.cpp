/*
 * Runs a match game by game: it starts the engines, passes moves between them, judges the moves
 * against its own boards and clocks, and adds up points and faults. One thread does all of it:
 * pollOnce waits on the engines' pipes and hands their lines to handleLine, whose handlers update
 * the boards and answer through send. Every ending goes through finish, which sets over; a failed
 * write inside send can do so too, so code that goes on after a send must look at over again. The
 * boards, the rules mode and the stop flag are global, so games run one after another. runMatch
 * drives the rounds and writes the records and the report.
 */
#include "tools/arena/referee.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "board/attacks.h"
#include "board/history.h"
#include "board/tables.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tools/arena/engineprocess.h"
#include "tools/arena/movetext.h"
#include "tools/plural.h"

namespace vantrel::arena {

namespace {

// Set by requestStop and looked at by the game loop and between rounds. A volatile sig_atomic_t
// may be written from a signal handler. Nothing here clears it, so one request ends the running
// game and keeps later rounds from starting.
volatile std::sig_atomic_t stopRequested = 0;

// One Board per board of the game; about 370 KB each, so never on the stack.
Board arenaBoards[2];

const char* const COLOR_NAMES[2] = {"White", "Black"};
// Indexed by PieceType; the blank stands at EMPTY, which a hand does not hold.
const char HAND_LETTERS[] = " PRNBQ";

double nowMs() { return arenaSeconds() * 1000.0; }

void prepareRulesCode() {
    static bool built = false;
    if (built) return;
    buildTables();
    buildPlacementTables();
    // A dead engine must show up as a failed write, not end the arena.
    signal(SIGPIPE, SIG_IGN);
    built = true;
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The text after the first n words of the line, from its first non-blank.
std::string textAfterWords(const std::string& line, int n) {
    // Each pass steps over one word. "tellics ptell go on" with n = 2 gives "go on"; a line with
    // too few words gives an empty text.
    std::size_t i = 0;
    for (int k = 0; k < n; ++k) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string::npos) return "";
        i = line.find_first_of(" \t", i);
        if (i == std::string::npos) return "";
    }
    i = line.find_first_not_of(" \t", i);
    return i == std::string::npos ? "" : line.substr(i);
}

// Draws and "*" read the same from both boards and pass through unchanged.
std::string flipResult(const std::string& r) {
    if (r == "1-0") return "0-1";
    if (r == "0-1") return "1-0";
    return r;
}

// What the referee knows of one engine during one game. seatEngines resets it at the start, so
// nothing carries over from the round before.
struct Seat {
    int engine = -1;  // index into the configuration's engines
    std::string name;
    int board = 0;
    Color color = WHITE;
    EngineProcess process;
    bool alive = false;
    // done=1 or uciok sets the first, done=0 the second; negotiateFeatures chooses its time limit
    // by them.
    bool featuresDone = false, waitsForFeatures = false;
    // These hold when the engine announces nothing: moves go out without the "usermove" word, and
    // the clocks are sent.
    bool usermove = false, wantsTime = true;
    bool ping = false;     // announced ping=1: the set-up is confirmed by a pong
    int pongsSeen = 0;     // the last "pong N" it sent
    int ptellsRelayed = 0;
    // Kept so that noteRejection can tell a refused move from a complaint about some other word.
    std::string lastMoveSent;
    bool goAfterFirstMove = false;  // in force mode after the opening until its opponent moves
    ProtocolFaults faults;
    // UCI: the engine thinks on its opponent's predicted move, and the
    // bestmove of a search stopped because that move did not come is not played.
    bool uci = false;
    bool uciReady = false;
    std::string ponderMove;  // being pondered on, empty when not pondering
    // How many bestmoves are still owed by ponder searches that were told to stop; handleUciLine
    // drops that many before it plays one.
    int staleBestMoves = 0;
};

struct PlayedMove {
    int board;
    Color color;
    int number;  // full-move number on its board
    std::string san;
    int clockMs;  // left after the move
};

// One game from start to end, used once: play calls the stages in order, and the handlers called
// from pollOnce change the state between them.
class Game {
public:
    Game(const MatchConfig& c, int r, ArenaLog& l) : config(c), round(r), log(l) {}
    GameOutcome play();

private:
    const MatchConfig& config;
    const int round;
    ArenaLog& log;
    int boards = 1;
    Seat seats[4];  // index board * 2 + colour
    // By board and colour. A clock is charged when its side moves or its flag falls, not while it
    // runs; until then the time used is now minus turnStart.
    int clockMs[2][2] = {};
    double turnStart[2] = {};
    Bitboard promotedMarks[2] = {};  // bughouse boards do not keep their promoted pieces
    // Keyed by the board's hash mixed with the side to move, so the same placement with the other
    // side to move counts apart.
    std::map<std::uint64_t, int> positionsSeen;  // crazyhouse repetitions
    std::vector<PlayedMove> moves;
    std::vector<std::string> moveTexts;  // board A's moves in coordinates, for UCI engines
    bool playing = false;  // the boards are set up and the clocks run
    bool over = false;
    std::string result, reason;
    std::string date;

    Seat& seatOf(int board, Color c) { return seats[board * 2 + c]; }
    int seatCount() const { return boards * 2; }
    Seat& partnerOf(const Seat& s) { return seatOf(1 - s.board, otherColor(s.color)); }
    Seat& opponentOf(const Seat& s) { return seatOf(s.board, otherColor(s.color)); }
    // White on A and Black on B are partners: for both, the two comparisons agree.
    bool onTeamOfWhiteA(const Seat& s) const { return (s.board == 0) == (s.color == WHITE); }
    std::string sideName(const Seat& s) const {
        return std::string(COLOR_NAMES[s.color]) + (config.bughouse ? (s.board == 0 ? " A" : " B") : "");
    }

    void seatEngines();
    bool startEngines();
    void negotiateFeatures();
    void startPlay();
    void playOpening();
    void awaitPongs(int number);
    void runUntilOver();
    void stopEngines();

    void send(Seat& s, const std::string& line);
    void handleLine(Seat& s, const std::string& line);
    void handleFeatures(Seat& s, const std::string& line);
    void handleMove(Seat& s, const std::string& text);
    void handleResultClaim(Seat& s, const std::string& claim);
    void relayPartnerTell(Seat& s, const std::string& text);
    void noteRejection(Seat& s, const std::string& line);
    void sendClocks(Seat& s);
    std::string uciPositionLine(const std::string& extraMove = "") const;
    std::string uciGoLine(const std::string& extra = "") const;
    void uciGo(Seat& s);
    void uciOpponentMoved(Seat& s, const std::string& move);
    void handleUciLine(Seat& s, const std::vector<std::string>& w, const std::string& line);
    void sendHoldings(int board);
    void checkBoardEnd(int board);
    void pollOnce(int timeoutMs);
    void checkFlags();

    void finish(const std::string& res, const std::string& why);
    // Results are kept from the side of white on board A, whichever board decided.
    void lose(Seat& s, const std::string& why);
    void win(Seat& s, const std::string& why);
    GameOutcome outcome();
    // onlyBoard < 0: the whole game (BPGN in bughouse); else that board's moves as PGN.
    std::string recordText(int onlyBoard = -1);
    void emit(const std::string& type, const std::string& fields);
    std::string boardsJson();
    std::string moveJson(const PlayedMove& pm, const std::string& coordinates);
};

// Even rounds swap the colours. In bughouse engines 0 and 1 are partners against 2 and 3 in both
// tables: round 1 has 0 as White A and 1 as Black B, round 2 has 0 as Black A and 1 as White B, so
// each engine stays on its board.
void Game::seatEngines() {
    boards = config.bughouse ? 2 : 1;
    const bool swapped = round % 2 == 0;
    // Engine numbers by seat (board A white, A black, B white, B black).
    const int crazyhouse[2][2] = {{0, 1}, {1, 0}};
    const int bughouse[2][4] = {{0, 2, 3, 1}, {2, 0, 1, 3}};
    for (int i = 0; i < seatCount(); ++i) {
        Seat& s = seats[i];
        s = Seat{};
        s.board = i / 2;
        s.color = i % 2;
        s.engine = config.bughouse ? bughouse[swapped][i] : crazyhouse[swapped][i];
        s.name = config.engines[std::size_t(s.engine)].name;
        // UCI is spoken in crazyhouse games alone, which is why the UCI code can use board 0 and
        // moveTexts without asking for a board.
        s.uci = config.engines[std::size_t(s.engine)].uci && !config.bughouse;
    }
}

void Game::send(Seat& s, const std::string& line) {
    // Logged before the check, so the log also shows what a dead engine would have been sent.
    log.line(s.name, '>', line);
    if (!s.alive) return;
    if (!sendLine(s.process, line)) {
        s.alive = false;
        log.note(s.name + " does not take input any more");
        // Once the game is over, an engine that has already left is no crash; this is the usual
        // case for the closing "result" and "quit".
        if (!over) {
            ++s.faults.crashes;
            lose(s, sideName(s) + " (" + s.name + ") stopped reading its input");
        }
    }
}

// Stops at the first engine that does not start. The ones already running are left to stopEngines,
// which play calls in either case.
bool Game::startEngines() {
    for (int i = 0; i < seatCount(); ++i) {
        Seat& s = seats[i];
        std::string dir;
        if (!config.workdir.empty()) {
            dir = config.workdir + "/" + s.name;
            // mkdir makes one level at a time, so the parent comes first. Its result is not looked
            // at, because the folders are usually there from the round before.
            mkdir(config.workdir.c_str(), 0777);
            mkdir(dir.c_str(), 0777);
        }
        std::string error;
        const std::string& command = config.engines[std::size_t(s.engine)].command;
        log.note("starting " + s.name + " as " + sideName(s) + ": " + command);
        if (!startEngine(s.process, command, dir, error)) {
            log.note("cannot start " + s.name + ": " + error);
            ++s.faults.crashes;
            lose(s, sideName(s) + " (" + s.name + ") could not be started");
            return false;
        }
        s.alive = true;
    }
    return true;
}

// Opens the protocol with each engine and waits until all have finished announcing or run out of
// time. Silence is no fault: such an engine plays on with the defaults in Seat.
void Game::negotiateFeatures() {
    for (int i = 0; i < seatCount(); ++i) {
        if (seats[i].uci) {
            send(seats[i], "uci");
            continue;
        }
        send(seats[i], "xboard");
        send(seats[i], "protover 2");
    }
    const double start = nowMs();
    // An engine that announced "done=0" gets the long wait the protocol promises it.
    const double longWait = std::max(10000, 5 * config.featureTimeoutMs);
    while (!over) {
        bool waiting = false;
        const double now = nowMs();
        for (int i = 0; i < seatCount(); ++i) {
            const Seat& s = seats[i];
            // Worked out anew on each pass, since a "done=0" may arrive while the wait is going on
            // and lengthens it from then on.
            const double limit = s.waitsForFeatures ? longWait : config.featureTimeoutMs;
            if (!s.featuresDone && now - start < limit) waiting = true;
        }
        if (!waiting) break;
        pollOnce(20);
    }
}

// Sets up the boards, then the engines, then the clocks, in that order: the "start" event needs
// the boards, and no clock may run while an engine is still taking in its set-up.
void Game::startPlay() {
    gameState.crazyhouseMode = config.bughouse ? 0 : 1;
    for (int b = 0; b < boards; ++b) {
        resetHistory();  // the generator's order, as in every new game
        setupInitialPosition(arenaBoards[b]);
        if (config.bughouse) useBughouseRules(arenaBoards[b]);
        else useCrazyhouseRules(arenaBoards[b]);
        clockMs[b][WHITE] = clockMs[b][BLACK] = config.baseMs;
        promotedMarks[b] = 0;
    }
    positionsSeen.clear();
    // The start position counts as seen once, so coming back to it twice makes a threefold
    // repetition.
    positionsSeen[arenaBoards[0].hashKey ^ WHITE] = 1;

    // Rounded up to whole seconds: 60500 ms becomes 61 and is sent as "level 0 1:01". The
    // increment is cut down to whole seconds.
    const int baseSeconds = (config.baseMs + 999) / 1000;
    char level[64];
    std::snprintf(level, sizeof level, "level 0 %d:%02d %d", baseSeconds / 60, baseSeconds % 60,
                  config.incrementMs / 1000);
    for (int i = 0; i < seatCount() && !over; ++i) {
        Seat& s = seats[i];
        if (s.uci) {
            send(s, "setoption name UCI_Variant value crazyhouse");
            send(s, std::string("setoption name Ponder value ") + (config.ponder ? "true" : "false"));
            send(s, "ucinewgame");
            // The readyok that answers this sets uciReady, which awaitPongs waits for.
            send(s, "isready");
            continue;
        }
        send(s, "new");
        send(s, config.bughouse ? "variant bughouse" : "variant crazyhouse");
        send(s, level);
        send(s, config.ponder ? "hard" : "easy");
        if (config.bughouse) send(s, "partner " + partnerOf(s).name);
    }
    // The clocks start only when every engine that can say so has taken in its set-up.
    awaitPongs(round);
    // Sent before the clocks run, so that they show the full time.
    if (!over) {
        std::string names;
        for (int i = 0; i < seatCount(); ++i) {
            if (i) names += ',';
            names += jsonText(seats[i].name);
        }
        emit("start", "\"round\":" + std::to_string(round) + ",\"variant\":\"" +
                          (config.bughouse ? "bughouse" : "crazyhouse") + "\",\"seats\":[" + names +
                          "],\"baseMs\":" + std::to_string(config.baseMs) +
                          ",\"incrementMs\":" + std::to_string(config.incrementMs) + "," + boardsJson());
    }
    // From here on handleMove is reached; a move sent earlier is logged and ignored.
    playing = true;
    if (!config.bughouse && !config.openings.empty()) return playOpening();
    // White moves first on every board; black engines are black right after "new".
    for (int b = 0; b < boards && !over; ++b) {
        Seat& w = seatOf(b, WHITE);
        if (w.uci) {
            uciGo(w);
        } else {
            sendClocks(w);
            send(w, "go");
        }
        // Taken after "go" is written, so the engine is not charged for the lines before it.
        turnStart[b] = nowMs();
    }
}

// The game is given from the start position each time. extraMove is the reply being pondered on:
// it is part of the position sent but not of moveTexts, because it has not been played.
std::string Game::uciPositionLine(const std::string& extraMove) const {
    std::string line = "position startpos";
    if (!moveTexts.empty() || !extraMove.empty()) line += " moves";
    for (const std::string& m : moveTexts) line += " " + m;
    if (!extraMove.empty()) line += " " + extraMove;
    return line;
}

// extra goes right after "go" and brings its own trailing blank: "ponder " gives "go ponder wtime
// ...". A clock below zero is sent as 0.
std::string Game::uciGoLine(const std::string& extra) const {
    return "go " + extra + "wtime " + std::to_string(std::max(0, clockMs[0][WHITE])) + " btime " +
           std::to_string(std::max(0, clockMs[0][BLACK])) + " winc " + std::to_string(config.incrementMs) +
           " binc " + std::to_string(config.incrementMs);
}

void Game::uciGo(Seat& s) {
    send(s, uciPositionLine());
    send(s, uciGoLine());
}

// The opponent's move reaches a UCI engine as the game so far with a go, or
// as a ponderhit when the engine was pondering on exactly that move.
void Game::uciOpponentMoved(Seat& s, const std::string& move) {
    if (!s.ponderMove.empty()) {
        // The texts must be equal to the letter; the move that was played comes here in the form
        // coordinateText gives it.
        const bool hit = s.ponderMove == move;
        s.ponderMove.clear();
        // The ponder search becomes the real one, so the engine needs no new position and its next
        // bestmove is played.
        if (hit) return send(s, "ponderhit");
        // A stopped search still answers with a bestmove. It is counted before the new go is sent,
        // so that this answer is not taken for the reply to the new search.
        ++s.staleBestMoves;
        send(s, "stop");
    }
    uciGo(s);
}

void Game::handleUciLine(Seat& s, const std::vector<std::string>& w, const std::string& line) {
    if (w[0] == "uciok") {
        s.featuresDone = true;
        return;
    }
    if (w[0] == "readyok") {
        s.uciReady = true;
        return;
    }
    if (w[0] != "bestmove" || over) return;
    // Must come before the checks below. After a missed prediction the engine owes two bestmoves,
    // the old search's and then the new one's: the first lowers the count from 1 to 0 and is
    // dropped, the second is played.
    if (s.staleBestMoves > 0) {
        --s.staleBestMoves;
        return;
    }
    if (!playing) return log.note(s.name + " moved before the game began; ignored");
    // A ponder search may not answer before "ponderhit" or "stop", so this bestmove has no turn to
    // belong to.
    if (!s.ponderMove.empty()) {
        ++s.faults.illegalMoves;
        return lose(s, sideName(s) + " sent a bestmove while pondering: " + line);
    }
    if (w.size() < 2) {
        ++s.faults.illegalMoves;
        return lose(s, sideName(s) + " sent bestmove without a move");
    }
    const std::string move = w[1];
    handleMove(s, move);
    // Looked at after handleMove, which may have ended the game. A prediction needs four words, as
    // in "bestmove e2e4 ponder e7e5".
    if (over || !config.ponder || w.size() < 4 || w[2] != "ponder") return;
    // Think on the reply the engine expects, on the opponent's time.
    s.ponderMove = w[3];
    // handleMove has already added the engine's own move to moveTexts, so the position is the game
    // so far plus the expected reply.
    send(s, uciPositionLine(w[3]));
    send(s, uciGoLine("ponder "));
}

// Both engines get the opening's moves in force mode; the one to move is
// told to go, the other when its opponent's first move reaches it, which is
// how interfaces start engines of either protocol from a given game.
void Game::playOpening() {
    Board& b = arenaBoards[0];
    // Two rounds in a row share an opening, so both engines play it with both colours. With three
    // openings, rounds 1 and 2 use the first, 3 and 4 the second, and round 7 begins again with
    // the first.
    const std::vector<std::string>& line = config.openings[std::size_t((round - 1) / 2) % config.openings.size()];
    for (int i = 0; i < seatCount(); ++i)
        if (!seats[i].uci) send(seats[i], "force");
    for (const std::string& text : line) {
        const Move m = readMoveText(b, text);
        // No engine is to blame for a bad opening, so the game ends without a winner and no fault
        // is counted.
        if (!isMove(m)) return finish("*", "opening move " + text + " is not legal");
        // The mover and the move's text are taken before make, which changes the side to move and
        // the position the text is read from.
        const Color mover = b.sideToMove;
        std::string san = sanWithoutSuffix(b, m);
        make(b, m);
        if (inCheck(b, b.sideToMove)) san += "+";
        // The ply is read after make: plies 2 and 3 give move 1, ply 4 gives move 2. Opening moves
        // cost no time, so the full base time stands beside them.
        moves.push_back({0, mover, (b.ply - 2) / 2 + 1, san, config.baseMs});
        // Positions passed through in the opening count towards a threefold repetition.
        ++positionsSeen[b.hashKey ^ std::uint64_t(b.sideToMove)];
        moveTexts.push_back(text);
        emit("move", moveJson(moves.back(), text));
        for (int i = 0; i < seatCount(); ++i) {
            // A UCI engine gets the whole opening later, in its first position line.
            if (seats[i].uci) continue;
            seats[i].lastMoveSent = text;
            send(seats[i], (seats[i].usermove ? "usermove " : "") + text);
        }
    }
    Seat& toMove = seatOf(0, b.sideToMove);
    Seat& waiting = seatOf(0, otherColor(b.sideToMove));
    // This engine is still in force mode and would take in its opponent's move without answering;
    // handleMove sends it "go" after that move.
    if (!waiting.uci) waiting.goAfterFirstMove = true;
    if (toMove.uci) {
        uciGo(toMove);
    } else {
        sendClocks(toMove);
        send(toMove, "go");
    }
    turnStart[0] = nowMs();
}

// Asks the engines that announced ping to confirm what they were sent, and reads their output
// until they have, the game ends or the time runs out.
void Game::awaitPongs(int number) {
    for (int i = 0; i < seatCount(); ++i)
        if (seats[i].ping) send(seats[i], "ping " + std::to_string(number));
    const double start = nowMs();
    // A UCI engine's readyok confirms its set-up; it may take longer to say so.
    while (!over && nowMs() - start < std::max(10000, config.featureTimeoutMs)) {
        bool waiting = false;
        for (int i = 0; i < seatCount(); ++i) {
            const Seat& s = seats[i];
            // An engine that is no longer alive is not waited for. The wait for readyok lasts up
            // to five feature timeouts within the outer limit: with 1000 ms it is 5 seconds.
            waiting |= s.alive && ((s.ping && s.pongsSeen != number) ||
                                   (s.uci && !s.uciReady && nowMs() - start < config.featureTimeoutMs * 5));
        }
        if (!waiting) return;
        pollOnce(20);
    }
    // A missing pong is noted in the log and costs nothing; the game starts all the same.
    for (int i = 0; i < seatCount(); ++i)
        if (seats[i].ping && seats[i].pongsSeen != number) log.note("protocol: " + seats[i].name + " did not answer ping " + std::to_string(number));
}

void Game::sendClocks(Seat& s) {
    if (!s.wantsTime) return;
    // The protocol counts in hundredths of a second: 61234 ms is sent as 6123. The receiver's own
    // clock comes first, then its opponent's.
    send(s, "time " + std::to_string(std::max(0, clockMs[s.board][s.color] / 10)));
    send(s, "otim " + std::to_string(std::max(0, clockMs[s.board][otherColor(s.color)] / 10)));
}

// Tells both engines of one board what each hand holds, White's first: two white pawns and a black
// queen give "holding [PP] [Q]".
void Game::sendHoldings(int board) {
    const Board& b = arenaBoards[board];
    std::string hands[2];
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) hands[c].append(std::size_t(b.holdings[c][t]), HAND_LETTERS[t]);
    const std::string line = "holding [" + hands[WHITE] + "] [" + hands[BLACK] + "]";
    for (Color c : {WHITE, BLACK}) send(seatOf(board, c), line);
}

// Waits up to timeoutMs for engine output and handles what has come. The stages' waiting loops all
// go through here, so a move, a crash or a feature line is dealt with in whichever stage it
// arrives.
void Game::pollOnce(int timeoutMs) {
    // Four seats with two streams each are the most there can be.
    pollfd fds[8];
    LineStream* streams[8];
    Seat* owners[8];
    int n = 0;
    for (int i = 0; i < seatCount(); ++i) {
        Seat& s = seats[i];
        for (LineStream* ls : {&s.process.out, &s.process.err}) {
            // A closed stream would report its hang-up at once on every poll and turn the waiting
            // loops into busy ones.
            if (ls->closed) continue;
            fds[n] = {ls->fd, POLLIN, 0};
            streams[n] = ls;
            owners[n++] = &s;
        }
    }
    // With no stream left to wait on, sleep instead, so that loops that run until a deadline do
    // not spin.
    if (n == 0) {
        const int ms = std::max(timeoutMs, 1);
        timespec t{ms / 1000, long(ms % 1000) * 1000000L};
        nanosleep(&t, nullptr);
        return;
    }
    // Covers both a timeout and a poll broken off by a signal; the callers loop and look at their
    // own conditions again.
    if (poll(fds, nfds_t(n), std::max(timeoutMs, 0)) <= 0) return;
    for (int k = 0; k < n; ++k) {
        // Hang-ups and errors are read as well, since it is readLines that finds the end of the
        // stream and marks it closed.
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        std::vector<std::string> lines;
        readLines(*streams[k], lines);
        Seat& s = *owners[k];
        const bool isOut = streams[k] == &s.process.out;
        for (const std::string& line : lines) {
            if (isOut) handleLine(s, line);
            else log.line(s.name, '!', line);
        }
        // Comes after the lines were handled, so an engine that resigns and exits at once loses by
        // resignation and not by a crash. The alive flag keeps one exit from being counted twice,
        // here and in send.
        if (isOut && streams[k]->closed && s.alive) {
            s.alive = false;
            log.note(s.name + " closed its output");
            if (!over) {
                ++s.faults.crashes;
                lose(s, sideName(s) + " (" + s.name + ") crashed");
            }
        }
    }
}

// Sorts one line of protocol output. Features, pongs, rejections and errors are taken in even
// after the end, while the engines shut down; moves, resignations, claims and tells count in a
// running game alone.
void Game::handleLine(Seat& s, const std::string& line) {
    log.line(s.name, '<', line);
    const std::vector<std::string> w = splitWords(line);
    if (w.empty()) return;
    if (s.uci) return handleUciLine(s, w, line);
    if (w[0] == "feature") return handleFeatures(s, line);
    if (w[0] == "pong" && w.size() >= 2) {
        s.pongsSeen = std::atoi(w[1].c_str());
        return;
    }
    if (line.rfind("Illegal move", 0) == 0) return noteRejection(s, line);
    // Matches the start of the word. Errors are counted for the report but do not cost the game.
    if (w[0].rfind("Error", 0) == 0) {
        ++s.faults.errorLines;
        log.note("protocol: " + s.name + " reports an error: " + line);
        return;
    }
    if (over) return;
    if (w[0] == "move" && w.size() >= 2) {
        if (!playing) return log.note(s.name + " moved before the game began; ignored");
        return handleMove(s, w[1]);
    }
    if (w[0] == "resign") return lose(s, sideName(s) + " resigns");
    if (w[0] == "1-0" || w[0] == "0-1" || w[0] == "1/2-1/2") return handleResultClaim(s, w[0]);
    if (w[0] == "tellics" && w.size() >= 2 && w[1] == "ptell") return relayPartnerTell(s, textAfterWords(line, 2));
    // Words meant for a chess server reach nobody here, but a program showing the game may show them.
    if (w[0] == "tellics") emit("tellics", "\"from\":" + std::to_string(&s - seats) + ",\"text\":" + jsonText(textAfterWords(line, 1)));
}

void Game::handleFeatures(Seat& s, const std::string& line) {
    // feature NAME=VALUE ..., where a value may be a quoted text with blanks.
    std::size_t i = line.find("feature") + 7;
    // Takes one NAME=VALUE pair per pass. In ping=1 variants="crazyhouse,bughouse" done=1, the
    // second value runs from quote to quote; if the closing quote is missing, it runs to the end
    // of the line. Text without a further "=" ends the parse.
    while (i < line.size()) {
        i = line.find_first_not_of(" \t", i);
        if (i == std::string::npos) break;
        const std::size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        const std::string name = line.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        if (i < line.size() && line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            value = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            const std::size_t end = line.find_first_of(" \t", i);
            value = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        // Moves go out in coordinates only, so an engine that wants algebraic text is told no.
        const bool accept = !(name == "san" && value == "1");
        // Names the referee does not know are accepted too and have no effect.
        send(s, (accept ? "accepted " : "rejected ") + name);
        if (!accept) continue;
        if (name == "usermove") s.usermove = value == "1";
        if (name == "ping") s.ping = value == "1";
        if (name == "time") s.wantsTime = value != "0";
        if (name == "done") {
            // "done=0" asks for more time, and a later "done=1" takes that back and ends the wait.
            s.featuresDone = value == "1";
            s.waitsForFeatures = value == "0";
        }
        if (name == "variants" && value.find(config.bughouse ? "bughouse" : "crazyhouse") == std::string::npos)
            log.note("protocol: " + s.name + " does not list the variant among " + value);
    }
}

void Game::noteRejection(Seat& s, const std::string& line) {
    // Only a rejection of a move we relayed is a fault; other replies answer words the engine does not know.
    const std::string tail = line.substr(line.find(':') == std::string::npos ? line.size() : line.find(':') + 1);
    const std::vector<std::string> w = splitWords(tail);
    if (s.lastMoveSent.empty() || w.empty() || w.back() != s.lastMoveSent) return;
    ++s.faults.rejectedLegalMoves;
    log.note("protocol: " + s.name + " rejected the legal move " + s.lastMoveSent);
    // The referee had found the move legal before relaying it, so the engine that refuses it
    // loses.
    if (!over) lose(s, sideName(s) + " (" + s.name + ") refused the legal move " + s.lastMoveSent);
}

// Judges and plays one move: turn, time and legality are checked in that order, the facts that
// make would destroy are gathered, the move is made, then the opponent, the other board and the
// event stream learn of it, and last the end of the game is tested.
void Game::handleMove(Seat& s, const std::string& text) {
    Board& b = arenaBoards[s.board];
    // Checked before any clock is touched, because the time running on this board belongs to the
    // other side.
    if (b.sideToMove != s.color) {
        ++s.faults.illegalMoves;
        return lose(s, sideName(s) + " moved out of turn: " + text);
    }
    // One reading serves for this charge and for the start of the opponent's turn, so no time
    // falls between the two clocks.
    const double now = nowMs();
    int& clock = clockMs[s.board][s.color];
    clock -= int(std::lround(now - turnStart[s.board]));
    // Time comes before legality: a late move loses on time whatever it was. A clock at exactly 0
    // is still in time. The overdrawn value stays in place, which tells boardsJson that the charge
    // was made.
    if (clock < 0) {
        ++s.faults.timeForfeits;
        return lose(s, sideName(s) + " forfeits on time");
    }
    const Move m = readMoveText(b, text);
    if (!isMove(m)) {
        ++s.faults.illegalMoves;
        return lose(s, sideName(s) + " made an illegal move: " + text);
    }

    const int from = moveFrom(m), to = moveTo(m);
    // In an en passant capture the target square is empty, so the captured piece has to be named
    // here. A pawn dropped on that square captures nothing.
    const bool enPassant = movePiece(m) == PAWN && !isDrop(m) && to == b.epSquare;
    const PieceType captured = enPassant ? PAWN : PieceType(b.pieceOn[to]);
    // Read before the marks change below; it decides what the partner receives.
    const bool capturedPromoted = !enPassant && captured != EMPTY && (promotedMarks[s.board] >> to & 1);
    std::string san = sanWithoutSuffix(b, m);

    Bitboard& marks = promotedMarks[s.board];
    // The order matters: first the mark of a captured piece goes, then the mover's own mark
    // travels with it, then a new promotion is marked. Clearing the target square last would wipe
    // out the mark just put there.
    marks &= ~(Bitboard(1) << to);
    if (!isDrop(m) && (marks >> from & 1)) marks = (marks & ~(Bitboard(1) << from)) | Bitboard(1) << to;
    if (movePromotion(m) != 0) marks |= Bitboard(1) << to;
    make(b, m);
    // Added after the time check, so an increment cannot save a move that came too late.
    clock += config.incrementMs;

    const bool mate = isCheckmate(b) != 0;
    if (mate) san += "#";
    else if (inCheck(b, b.sideToMove)) san += "+";
    moves.push_back({s.board, s.color, (b.ply - 2) / 2 + 1, san, clock});
    turnStart[s.board] = now;

    const std::string relay = coordinateText(m);
    // Added before the opponent is told, since uciPositionLine builds its text from this list.
    if (s.board == 0) moveTexts.push_back(relay);
    Seat& opponent = opponentOf(s);
    // A game decided by this move is not offered to the opponent to think on.
    if (opponent.uci) {
        if (!mate && !over) uciOpponentMoved(opponent, relay);
        if (over) return;
    } else {
        sendClocks(opponent);
        opponent.lastMoveSent = relay;
        send(opponent, (opponent.usermove ? "usermove " : "") + relay);
    }
    if (opponent.goAfterFirstMove) {
        // Cleared first, so "go" is sent once; from then on the engine answers by itself.
        opponent.goAfterFirstMove = false;
        send(opponent, "go");
    }
    // A write to the opponent that failed has already ended the game and sent the "end" event, so
    // no move event may follow.
    if (over) return;

    if (config.bughouse) {
        // A drop takes a piece out of the hand on this board, so both its players get the new
        // hands.
        if (isDrop(m)) sendHoldings(s.board);
        if (captured != EMPTY) {
            // The piece changes boards but keeps its colour: the capturer's partner may drop it.
            Board& other = arenaBoards[1 - s.board];
            // If White on A takes a black knight, the partner is Black on B, so the knight goes
            // into Black's hand there with its colour unchanged.
            const Color receiver = otherColor(s.color);
            // A promoted piece goes back to being a pawn once it is captured.
            const PieceType gained = capturedPromoted ? PAWN : captured;
            const int count = other.holdings[receiver][gained];
            if (count < MAX_HOLDING) setHoldingCount(other, receiver, gained, count + 1);
            else log.note("a hand is full; the captured piece is lost");
            sendHoldings(1 - s.board);
        }
    }
    // Sent after the captured piece has changed hands, because the event shows the boards with
    // their holdings.
    emit("move", moveJson(moves.back(), relay));
    // Must come before checkBoardEnd, which takes a side without legal moves for stalemated.
    if (mate) return win(s, sideName(s) + " mates");
    checkBoardEnd(s.board);
}

// Looks for a draw after a move that did not mate. Stalemate and repetition are tested in
// crazyhouse, the move limit in both games.
void Game::checkBoardEnd(int board) {
    Board& b = arenaBoards[board];
    if (!config.bughouse) {
        static Move legal[MOVE_LIST_CAPACITY];
        if (legalMoves(b, legal) == 0) return finish("1/2-1/2", "stalemate");
        // The new position is counted as it is tested, so this must run once per move.
        if (++positionsSeen[b.hashKey ^ std::uint64_t(b.sideToMove)] >= 3)
            return finish("1/2-1/2", "threefold repetition");
    }
    // A side without a legal move in bughouse waits for a piece, its clock running.
    if (config.maxMoves > 0 && b.ply - 1 >= 2 * config.maxMoves) finish("1/2-1/2", "move limit");
}

void Game::handleResultClaim(Seat& s, const std::string& claim) {
    // A claim is read from the sender's own board and colour, so one that gives the game to its
    // opponent is a resignation: "0-1" from White, "1-0" from Black.
    const bool senderLoses = (claim == "1-0" && s.color == BLACK) || (claim == "0-1" && s.color == WHITE);
    if (senderLoses) return lose(s, sideName(s) + " resigns");
    // The referee ends a game at the move that decides it, so a claim that
    // reaches a running game is one the boards do not bear out.
    log.note(s.name + " claims " + claim + ", which the board does not show; play goes on");
}

void Game::relayPartnerTell(Seat& s, const std::string& text) {
    if (!config.bughouse) return;
    if (s.ptellsRelayed >= config.maxPtells) {
        // The count goes one past the limit, so the note appears once: with maxPtells 3 the fourth
        // tell finds 3, is noted and makes it 4, and later ones are dropped in silence.
        if (s.ptellsRelayed++ == config.maxPtells) log.note(s.name + " reached the partner-tell limit; no more are relayed");
        return;
    }
    ++s.ptellsRelayed;
    Seat& partner = partnerOf(s);
    emit("ptell", "\"from\":" + std::to_string(&s - seats) + ",\"to\":" + std::to_string(&partner - seats) +
                      ",\"text\":" + jsonText(text));
    send(partner, "ptell " + text);
}

// Ends the game of an engine that has run out of time without sending anything; a late move that
// does arrive is caught in handleMove.
void Game::checkFlags() {
    const double now = nowMs();
    for (int b = 0; b < boards && !over; ++b) {
        const Color c = arenaBoards[b].sideToMove;
        if (now - turnStart[b] > clockMs[b][c]) {
            Seat& s = seatOf(b, c);
            // Written back so that the final event shows the overdrawn clock. Rounding may leave
            // exactly 0 (1000 ms left, 1000.3 used), which is why boardsJson tests for zero or
            // less.
            clockMs[b][c] -= int(std::lround(now - turnStart[b]));
            ++s.faults.timeForfeits;
            lose(s, sideName(s) + " forfeits on time");
        }
    }
}

void Game::runUntilOver() {
    while (!over) {
        const double now = nowMs();
        // At most a quarter of a second passes before a stop request is looked at, even when the
        // clocks have minutes left.
        double wait = 250;
        // Sleeps until the first flag among the boards falls, plus 1 ms so that checkFlags finds
        // the time used up and not just short of it.
        for (int b = 0; b < boards; ++b)
            wait = std::min(wait, turnStart[b] + clockMs[b][arenaBoards[b].sideToMove] - now + 1);
        // A deadline already past gives 0: the poll then takes what is there without waiting.
        pollOnce(int(std::max(0.0, std::ceil(wait))));
        if (stopRequested) finish("*", "the game was stopped");
        if (!over) checkFlags();
    }
}

void Game::finish(const std::string& res, const std::string& why) {
    // The first ending stands. Later ones, such as a crash noticed after a resignation, change
    // neither the result nor the reason.
    if (over) return;
    over = true;
    result = res;
    reason = why;
    log.note("game " + std::to_string(round) + " ends " + res + " {" + why + "}");
    // Before play begins, the static boards may still show the game before this one, so they are
    // left out.
    emit("end", "\"round\":" + std::to_string(round) + ",\"result\":" + jsonText(res) + ",\"reason\":" +
                    jsonText(why) + (playing ? "," + boardsJson() : ""));
}

void Game::emit(const std::string& type, const std::string& fields) {
    if (config.events) config.events->write(type, fields);
}

// Each board's position and clocks as they stand now: the clock of the side
// to move has run since its turn began (not while the game was being set up);
// a clock that a forfeit already charged is not charged twice.
std::string Game::boardsJson() {
    const double now = nowMs();
    std::string text = "\"boards\":[";
    for (int b = 0; b < boards; ++b) {
        const Board& board = arenaBoards[b];
        // Copies: the running time is taken off here for show, and the real clocks are charged
        // when the turn ends.
        int left[2] = {clockMs[b][WHITE], clockMs[b][BLACK]};
        int& running = left[board.sideToMove];
        if (playing && !(over && running <= 0)) running -= int(std::lround(now - turnStart[b]));
        text += std::string(b ? "," : "") + "{\"fen\":" + jsonText(boardFen(board, promotedMarks[b])) +
                ",\"clocks\":[" + std::to_string(left[WHITE]) + "," + std::to_string(left[BLACK]) + "]}";
    }
    return text + "]";
}

std::string Game::moveJson(const PlayedMove& pm, const std::string& coordinates) {
    return "\"board\":" + std::to_string(pm.board) + ",\"color\":\"" + (pm.color == WHITE ? "w" : "b") +
           "\",\"number\":" + std::to_string(pm.number) + ",\"move\":" + jsonText(coordinates) +
           ",\"san\":" + jsonText(pm.san) + "," + boardsJson();
}

// If White on B loses, the team of White on A has won, so the result is "1-0".
void Game::lose(Seat& s, const std::string& why) { finish(onTeamOfWhiteA(s) ? "0-1" : "1-0", why); }
void Game::win(Seat& s, const std::string& why) { finish(onTeamOfWhiteA(s) ? "1-0" : "0-1", why); }

// Says goodbye, gives all the engines one shared time to leave, then kills what still runs. It
// also serves a game whose engines were not all started; those seats have a negative pid.
void Game::stopEngines() {
    for (int i = 0; i < seatCount(); ++i) {
        Seat& s = seats[i];
        if (s.uci && !s.ponderMove.empty()) send(s, "stop");
        // A result is given from the side of White on the receiver's own board, so board B gets it
        // the other way round.
        if (!s.uci) send(s, "result " + (s.board == 0 ? result : flipResult(result)) + " {" + reason + "}");
        send(s, "quit");
    }
    // Keep logging what the engines say while they shut down.
    const double deadline = nowMs() + config.quitGraceMs;
    for (;;) {
        bool running = false;
        for (int i = 0; i < seatCount(); ++i)
            running |= seats[i].process.pid >= 0 && !engineHasExited(seats[i].process);
        if (!running || nowMs() >= deadline) break;
        // Reading on also empties the pipes; an engine blocked on a full one could not get as far
        // as quitting.
        pollOnce(20);
    }
    for (int i = 0; i < seatCount(); ++i) {
        Seat& s = seats[i];
        const bool stillRunning = s.process.pid >= 0 && !engineHasExited(s.process);
        if (stillRunning) log.note(s.name + " did not quit; killed");
        // The grace time was spent in the loop above, so none is given here. This call reaps the
        // engines that left by themselves as well.
        stopEngine(s.process, 0);
    }
}

std::string Game::recordText(int onlyBoard) {
    // The bughouse record with both boards has its own tags and move numbers; a single board's
    // record is written like an ordinary game's.
    const bool wholeBughouse = config.bughouse && onlyBoard < 0;
    std::string tags;
    auto tag = [&](const char* name, const std::string& value) {
        tags += std::string("[") + name + " \"" + value + "\"]\n";
    };
    char tc[32];
    std::snprintf(tc, sizeof tc, "%d+%d", config.baseMs / 1000, config.incrementMs / 1000);
    tag("Event", config.bughouse ? "Arena bughouse match" : "Arena crazyhouse match");
    tag("Site", "local");
    tag("Date", date);
    tag("Round", std::to_string(round));
    if (onlyBoard >= 0) {
        tag("Board", onlyBoard == 0 ? "A" : "B");
        tag("White", seatOf(onlyBoard, WHITE).name);
        tag("Black", seatOf(onlyBoard, BLACK).name);
        tag("Variant", "bughouse");
    } else if (config.bughouse) {
        tag("WhiteA", seatOf(0, WHITE).name);
        tag("BlackA", seatOf(0, BLACK).name);
        tag("WhiteB", seatOf(1, WHITE).name);
        tag("BlackB", seatOf(1, BLACK).name);
    } else {
        tag("White", seatOf(0, WHITE).name);
        tag("Black", seatOf(0, BLACK).name);
        tag("Variant", "crazyhouse");
    }
    tag("TimeControl", tc);
    // A board's own record gives the result from the side of its own white.
    tag("Result", onlyBoard == 1 ? flipResult(result) : result);

    std::string body, lineText;
    // Fills lines up to 79 characters. A piece of text is not split, so a long closing reason may
    // stand on a line that is longer.
    auto word = [&](const std::string& w) {
        if (!lineText.empty() && lineText.size() + 1 + w.size() > 79) {
            body += lineText + "\n";
            lineText.clear();
        }
        lineText += (lineText.empty() ? "" : " ") + w;
    };
    for (const PlayedMove& pm : moves) {
        if (onlyBoard >= 0 && pm.board != onlyBoard) continue;
        char number[24], clock[24];
        // The letter tells board and colour: move 12 is "12A." for White on A, "12a." for Black on
        // A, "12B." and "12b." on B. Adding 32 turns the capital into the small letter.
        if (wholeBughouse)
            std::snprintf(number, sizeof number, "%d%c.", pm.number, (pm.board == 0 ? 'A' : 'B') + (pm.color == BLACK ? 32 : 0));
        else
            std::snprintf(number, sizeof number, pm.color == WHITE ? "%d." : "%d...", pm.number);
        std::snprintf(clock, sizeof clock, "{%.1f}", pm.clockMs / 1000.0);
        // Every move carries its clock comment, so black's moves carry their own number too.
        word(number);
        word(pm.san);
        word(clock);
    }
    word("{" + reason + "}");
    word(onlyBoard == 1 ? flipResult(result) : result);
    body += lineText + "\n";
    return tags + "\n" + body + "\n";
}

GameOutcome Game::outcome() {
    GameOutcome o;
    o.result = result;
    o.reason = reason;
    // Indexed by engine and not by seat, so runMatch can add up rounds in which the colours were
    // swapped.
    o.points.assign(config.engines.size(), 0.0);
    o.faults.assign(config.engines.size(), ProtocolFaults{});
    for (int i = 0; i < seatCount(); ++i) {
        const Seat& s = seats[i];
        // Whatever is not a win for one side counts as half a point for each, a stopped game with
        // "*" included.
        const double whiteA = result == "1-0" ? 1.0 : result == "0-1" ? 0.0 : 0.5;
        // Partners share one result, so each takes the team's point.
        o.points[std::size_t(s.engine)] = onTeamOfWhiteA(s) ? whiteA : 1.0 - whiteA;
        o.faults[std::size_t(s.engine)] = s.faults;
    }
    o.record = recordText();
    if (config.bughouse) o.boardRecords = recordText(0) + recordText(1);
    return o;
}

// A failed start has already set over, so the game goes straight to stopEngines. If the game ends
// during negotiation or set-up, runUntilOver returns at once.
GameOutcome Game::play() {
    prepareRulesCode();
    const std::time_t t = std::time(nullptr);
    char day[16];
    std::strftime(day, sizeof day, "%Y.%m.%d", std::localtime(&t));
    date = day;
    seatEngines();
    if (startEngines()) {
        negotiateFeatures();
        if (!over) startPlay();
        runUntilOver();
    }
    stopEngines();
    return outcome();
}

}  // namespace

void requestStop() { stopRequested = 1; }

GameOutcome playGame(const MatchConfig& config, int round, ArenaLog& log) {
    Game game(config, round, log);
    return game.play();
}

namespace {

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // An empty entry in PATH means the current folder. Without PATH the one entry looked at is
    // empty, so the program is sought there.
    for (std::string rest = path ? path : ""; ;) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        if (executable((dir.empty() ? "." : dir) + "/" + program)) return true;
        if (colon == std::string::npos) return false;
        rest = rest.substr(colon + 1);
    }
}

}  // namespace

// Makes paths in the engine commands absolute, because each engine may be started in a folder of
// its own, where a relative path would lead elsewhere. The first command that cannot be found ends
// the work with an error.
bool resolveEngineCommands(MatchConfig& config, std::string& error) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return error = std::string("cannot tell the working folder: ") + std::strerror(errno), false;
    for (EngineSpec& e : config.engines) {
        // Every word naming a file here, the program and its arguments alike.
        std::string resolved, word;
        bool first = true;
        std::size_t at = 0;
        while (at < e.command.size()) {
            const std::size_t blank = e.command.find_first_of(" \t", at);
            word = e.command.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
            if (!word.empty()) {
                // With the working folder /home/a, "bin/eng" becomes "/home/a/bin/eng" if that
                // file exists. Words without a slash are left alone: a program is looked up on
                // PATH, and an argument may not be a file at all.
                const bool relativePath = word.find('/') != std::string::npos && word[0] != '/';
                if (relativePath && access(word.c_str(), F_OK) == 0) word = std::string(cwd) + "/" + word;
                // The first word is the program and must be executable; later words are arguments
                // and are not checked.
                if (first) {
                    const bool found = word.find('/') != std::string::npos ? executable(word) : onPath(word);
                    if (!found) return error = "engine command not found: " + e.command, false;
                    first = false;
                }
            }
            resolved += word;
            if (blank == std::string::npos) break;
            // Blanks are copied as they were, so the spacing of the command does not change.
            resolved += e.command[blank];
            at = blank + 1;
        }
        // Assigned after the loop, which reads from the old text by position.
        e.command = resolved;
    }
    return true;
}

// Gives a name to each engine that has none, taken from its program file. The names appear in the
// log, the records and the engines' folders.
void nameEngines(MatchConfig& config) {
    std::vector<std::string> base;
    for (const EngineSpec& e : config.engines) {
        std::string program = e.command.substr(0, e.command.find_first_of(" \t"));
        // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole word is kept.
        program = program.substr(program.find_last_of('/') + 1);
        base.push_back(program.empty() ? "engine" : program);
    }
    for (std::size_t i = 0; i < config.engines.size(); ++i) {
        if (!config.engines[i].name.empty()) continue;
        // Programs of engines that have a name of their own count here too. Two unnamed engines
        // both run as "eng" become "eng1" and "eng2", numbered by their place in the list.
        const bool shared = std::count(base.begin(), base.end(), base[i]) > 1;
        config.engines[i].name = shared ? base[i] + std::to_string(i + 1) : base[i];
    }
}

// Plays the rounds in turn and returns the totals. Each file and the report are optional; a record
// file that cannot be opened is reported, and the match goes on without it.
MatchSummary runMatch(const MatchConfig& config, ArenaLog& log, std::FILE* report) {
    MatchSummary summary;
    summary.points.assign(config.engines.size(), 0.0);
    summary.faults.assign(config.engines.size(), ProtocolFaults{});
    // Opened for appending, so records of earlier matches stay, and closed in child processes, so
    // the engines do not inherit it.
    std::FILE* pgn = config.pgnPath.empty() ? nullptr : std::fopen(config.pgnPath.c_str(), "ae");
    if (!config.pgnPath.empty() && !pgn && report)
        std::fprintf(report, "cannot write %s: %s\n", config.pgnPath.c_str(), std::strerror(errno));
    const bool boardRecords = config.bughouse && !config.boardPgnPath.empty();
    std::FILE* boardPgn = boardRecords ? std::fopen(config.boardPgnPath.c_str(), "ae") : nullptr;
    if (boardRecords && !boardPgn && report)
        std::fprintf(report, "cannot write %s: %s\n", config.boardPgnPath.c_str(), std::strerror(errno));
    // A stopped game is still scored and recorded; the rounds after it are not begun, and
    // summary.games tells how many were played.
    for (int round = 1; round <= config.games && !stopRequested; ++round) {
        GameOutcome o = playGame(config, round, log);
        ++summary.games;
        for (std::size_t i = 0; i < config.engines.size(); ++i) {
            summary.points[i] += o.points[i];
            ProtocolFaults& f = summary.faults[i];
            f.rejectedLegalMoves += o.faults[i].rejectedLegalMoves;
            f.errorLines += o.faults[i].errorLines;
            f.illegalMoves += o.faults[i].illegalMoves;
            f.timeForfeits += o.faults[i].timeForfeits;
            f.crashes += o.faults[i].crashes;
        }
        if (pgn) {
            std::fputs(o.record.c_str(), pgn);
            // Flushed after each game, so finished games are in the file even if the match is cut
            // short.
            std::fflush(pgn);
        }
        if (boardPgn) {
            std::fputs(o.boardRecords.c_str(), boardPgn);
            std::fflush(boardPgn);
        }
        if (report) {
            std::string players;
            for (std::size_t i = 0; i < config.engines.size(); ++i)
                players += (i ? " " : "") + config.engines[i].name + " " + (o.points[i] == 0.5 ? "1/2" : o.points[i] > 0 ? "1" : "0");
            std::fprintf(report, "Game %d: %s {%s}: %s\n", round, o.result.c_str(), o.reason.c_str(), players.c_str());
            std::fflush(report);
        }
    }
    if (pgn) std::fclose(pgn);
    if (boardPgn) std::fclose(boardPgn);
    if (report) {
        const std::size_t n = config.engines.size();
        auto name = [&](std::size_t i) { return config.engines[i].name; };
        // Partners score alike, so engine 0 stands for the team of 0 and 1, and engine 2 for that
        // of 2 and 3.
        if (config.bughouse)
            std::fprintf(report, "Score after %d %s: %s+%s %.1f - %s+%s %.1f\n", summary.games,
                         plural(summary.games, "game", "games"), name(0).c_str(), name(1).c_str(), summary.points[0], name(2).c_str(), name(3).c_str(), summary.points[2]);
        else if (n == 2)
            std::fprintf(report, "Score after %d %s: %s %.1f - %s %.1f\n", summary.games,
                         plural(summary.games, "game", "games"), name(0).c_str(), summary.points[0], name(1).c_str(), summary.points[1]);
        for (std::size_t i = 0; i < n; ++i) {
            const ProtocolFaults& f = summary.faults[i];
            // Engines without a fault get no line.
            if (f.rejectedLegalMoves + f.errorLines + f.illegalMoves + f.timeForfeits + f.crashes == 0) continue;
            std::fprintf(report, "Faults of %s: %d illegal %s, %d time %s, %d %s, %d legal %s refused, %d error %s\n",
                         name(i).c_str(), f.illegalMoves, plural(f.illegalMoves, "move", "moves"), f.timeForfeits,
                         plural(f.timeForfeits, "forfeit", "forfeits"), f.crashes, plural(f.crashes, "crash", "crashes"),
                         f.rejectedLegalMoves, plural(f.rejectedLegalMoves, "move", "moves"), f.errorLines,
                         plural(f.errorLines, "line", "lines"));
        }
    }
    return summary;
}

}  // namespace vantrel::arena
