// Soak test: two engine processes play many fast games against each other,
// crazyhouse and bughouse in turn, joined by this driver, which relays their
// moves like an interface and mixes in the interface noise of a long run on
// a server: unknown words, over-long lines, control characters, bursts of
// lines while an engine thinks, take-backs, force and go, hands changed by
// "holding" in bughouse, partner tells. Its own board checks that every move
// an engine sends is legal; after every game both engines must still answer.
// The first fault ends the run with exit code 1, the last exchanges and the
// engines' standard error; the working folders are then kept.
//
//   vantrel-soak [--engine PATH] [--seconds N] [--seed N] [--sd-max N] [--long-every N] [--style WORD]
//                [--threads N] [--keep]
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/tables.h"
#include "board/types.h"
#include "board/version.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tools/plural.h"
#include "tools/soakengine.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long an engine may take for one move before it counts as hung: generous,
// because a sanitizer build searches several times slower.
constexpr int MOVE_TIMEOUT_MS = 60000;
constexpr int ANSWER_TIMEOUT_MS = 30000;
constexpr int EXIT_TIMEOUT_MS = 5000;
constexpr std::size_t TRANSCRIPT_LINES = 4000;
// Every hand stays small enough that searches keep their pace.
constexpr int MAX_HAND_PIECES = 10;

// The soak speaks protocol 1: "protover 2" would make the version-2 words
// ping, setboard, usermove and playother the protocol's own, answered otherwise.
const char* const UNKNOWN_WORDS[] = {"ping 7", "foo", "Result 1-0", "usermove e2e4", "playother", "otime 100",
                                     "zzz", "setboard 8/8/8/8/8/8/8/8 w - - 0 1"};
// Words whose answer (if any) says nothing the driver checks; "hint" may name a move.
const char* const IGNORED_WORDS[] = {"post", "nopost", "computer", "random", "level 40 5 0", "name soak partner",
                                     "protover 1", "beep", "bogus", "draw", "zchall", "set x 1", "ics -",
                                     "accepted ping", "rejected usermove", "hint", "iset y", "new", "accept", "",
                                     "   ", "\t"};
const char* const MALFORMED_HOLDINGS[] = {"holding [PK] []", "holding [P", "holding [[P]] [q]", "holding",
                                          "holding [p1] []", "holding P] [q", "holding [] ",
                                          "holding [PPPPPPPPPPPPPPPPP] []", "holding [Q] [q q]"};

struct Options {
    std::string engine;
    int seconds = 120;
    unsigned seed = 0;
    int sdMax = 3;
    int longEvery = 12;  // one game in this many runs towards the game's last ply
    std::string style;   // when set, sent as "style STYLE" before every game
    int threads = 0;     // when set, sent as "cores N" before every game
    int newGameEvery = 1000;  // after one move in this many the next game starts at once
    bool keep = false;
};

long long millisecondsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out.size() > 300 ? out.substr(0, 300) + "...(" + std::to_string(out.size()) + " bytes)" : out;
}

std::string moveText(Move m) {
    char text[MOVE_TEXT_SIZE];
    moveToText(m, text);
    return text;
}

// A reply the engine owes for a line it was sent.
struct Expectation {
    std::string text;
    std::string cause;
    // The engine says the same words to its partner once per position, so a
    // repeated question may rightly go unanswered.
    bool mayBeWithheld = false;
};

// The driver's view of one engine.
struct Player {
    std::unique_ptr<SoakEngine> process;
    Color color = WHITE;
    bool forced = false;       // in force mode: gets "go" with the next move it is sent
    int answeredMarker = 0;    // the last sync marker it answered
    std::deque<std::string> moves;  // move texts it sent, not yet handled
    std::deque<Expectation> expected;
    std::vector<std::string> forbidden;  // texts that must never appear in its output
    std::string refusal;        // the reply that would refuse the last move it was sent
    int mateLines[2] = {0, 0};  // "mated" announcements seen, by mated colour
    bool sittingMated = false;
    std::string wantedMove;     // the move it waits to be able to play; "-" for none
};

struct Totals {
    int games[2] = {0, 0};  // [crazyhouse]
    long plies = 0, noiseLines = 0, episodes = 0, holdings = 0;
    int mates = 0;
};

class Soak {
public:
    explicit Soak(const Options& options) : options_(options), rng_(options.seed) {}

    int run() {
        buildTables();
        buildPlacementTables();
        char pattern[] = "/tmp/vantrel-soak-XXXXXX";
        if (!::mkdtemp(pattern)) return complain("cannot make a working folder");
        root_ = pattern;
        std::printf("soak: engine %s, %d s, seed %u, folders in %s\n", options_.engine.c_str(), options_.seconds,
                    options_.seed, root_.c_str());
        for (int i = 0; i < 2; ++i) {
            const std::string name = i == 0 ? "A" : "B";
            const std::string folder = root_ + "/" + name;
            fs::create_directory(folder);
            players_[i].process = std::make_unique<SoakEngine>(name, options_.engine, folder);
            send(i, "xboard\n");
        }
        learning_ = coin(2);
        if (learning_) expect(0, "Learning is on.", "learn"), send(0, "learn\n");
        syncBoth();
        start_ = Clock::now();
        int number = 0;
        while (millisecondsSince(start_) < 1000LL * options_.seconds) playGame(++number);
        quitBoth();
        const int games = totals_.games[0] + totals_.games[1];
        std::printf("soak: %d crazyhouse and %d bughouse %s, %ld %s, %d %s, %ld noise %s, "
                    "%ld take-back or force %s, %ld hand %s; every move legal, both engines answered "
                    "after every game and quit cleanly\n",
                    totals_.games[1], totals_.games[0], plural(games, "game", "games"), totals_.plies,
                    plural(totals_.plies, "ply", "plies"), totals_.mates, plural(totals_.mates, "mate", "mates"),
                    totals_.noiseLines, plural(totals_.noiseLines, "line", "lines"), totals_.episodes,
                    plural(totals_.episodes, "episode", "episodes"), totals_.holdings,
                    plural(totals_.holdings, "change", "changes"));
        if (!options_.keep) fs::remove_all(root_);
        return 0;
    }

private:
    // ---- Randomness ----
    bool coin(int oneIn) { return rng_() % unsigned(oneIn) == 0; }
    int between(int low, int high) { return low + int(rng_() % unsigned(high - low + 1)); }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[rng_() % N];
    }

    // ---- Transcript and failure ----
    void note(const std::string& who, const std::string& text) {
        transcript_.push_back(who + " " + printable(text));
        if (transcript_.size() > TRANSCRIPT_LINES) transcript_.pop_front();
    }

    int complain(const std::string& text) {
        std::fprintf(stderr, "soak: %s\n", text.c_str());
        return 1;
    }

    [[noreturn]] void fail(const std::string& what) {
        const std::string path = root_ + "/transcript.txt";
        std::ofstream out(path);
        for (const std::string& line : transcript_) out << line << "\n";
        // std::exit below runs no destructors: the file must be whole now.
        out.close();
        std::fprintf(stderr, "\nsoak: FAULT in game %d (%s, ply %d): %s\n", gameNumber_,
                     gameState.crazyhouseMode ? "crazyhouse" : "bughouse", GameBoard.ply, what.c_str());
        std::fprintf(stderr, "soak: last exchanges ('<' to an engine, '>' from it):\n");
        const std::size_t from = transcript_.size() > 60 ? transcript_.size() - 60 : 0;
        for (std::size_t i = from; i < transcript_.size(); ++i) std::fprintf(stderr, "  %s\n", transcript_[i].c_str());
        for (Player& p : players_) {
            const std::string err = p.process->stderrText();
            if (!err.empty())
                std::fprintf(stderr, "soak: standard error of %s:\n%s\n", p.process->name().c_str(),
                             err.substr(0, 8000).c_str());
            p.process->kill();
        }
        std::fprintf(stderr, "soak: whole transcript and the engines' folders kept in %s (seed %u)\n", root_.c_str(),
                     options_.seed);
        std::exit(1);
    }

    // ---- Talking to the engines ----
    void send(int i, const std::string& text) {
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            note(players_[i].process->name() + "<", text.substr(start, end - start));
        players_[i].process->send(text);
    }
    // A move made on the other board, for this engine to play.
    void relay(int i, const std::string& moveText) {
        players_[i].refusal = "Illegal move: " + moveText;
        send(i, moveText + "\n");
    }
    void sendBoth(const std::string& text) {
        send(0, text);
        send(1, text);
    }
    void expect(int i, const std::string& text, const std::string& cause, bool mayBeWithheld = false) {
        players_[i].expected.push_back({text, cause, mayBeWithheld});
    }
    // A reply answers the oldest expectation it matches, provided every one
    // before it may be withheld; those are then given up.
    static void matchReply(std::deque<Expectation>& expected, const std::string& line) {
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (line.find(expected[k].text) != std::string::npos) {
                expected.erase(expected.begin(), expected.begin() + std::ptrdiff_t(k) + 1);
                return;
            }
            if (!expected[k].mayBeWithheld) return;
        }
    }
    static void dropWithheld(std::deque<Expectation>& expected) {
        while (!expected.empty() && expected.front().mayBeWithheld) expected.pop_front();
    }

    // Moves bytes both ways for up to timeoutMs and handles every line that came.
    void pump(int timeoutMs) {
        std::vector<pollfd> fds;
        for (Player& p : players_) p.process->addPollEntries(fds);
        ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
        for (int i = 0; i < 2; ++i) {
            SoakEngine& e = *players_[i].process;
            e.serve(fds[2 * i], fds[2 * i + 1]);
            for (std::string line; e.takeLine(line);) onLine(i, line);
            if (e.outputEnded() || e.inputBroken() || !e.running()) {
                // Its output may end a moment before its exit status is there.
                for (int k = 0; k < 100 && e.running(); ++k) ::usleep(10000);
                if (e.running()) e.kill();
                fail("engine " + e.name() + " ended (status " + std::to_string(e.exitStatus()) + ")");
            }
        }
    }

    void onLine(int i, std::string line) {
        Player& p = players_[i];
        note(p.process->name() + ">", line);
        for (const std::string& f : p.forbidden)
            if (line.find(f) != std::string::npos) fail(p.process->name() + " refused what it had to take: " + line);
        if (line.find("Tried to play illegal move") != std::string::npos) fail("the game record refused a move: " + line);
        if (!p.refusal.empty() && line == p.refusal) fail(p.process->name() + " refused the move it was sent: " + line);
        // The driver never sends a move on an engine's own turn.
        if (line.find("It is not your move") != std::string::npos) fail(p.process->name() + " took a move for its own side: " + line);
        matchReply(p.expected, line);

        if (line.rfind("move ", 0) == 0) p.moves.push_back(line.substr(5));
        static const std::string marker = "Illegal move: zzsync";
        if (line.rfind(marker, 0) == 0) p.answeredMarker = std::atoi(line.c_str() + marker.size());
        if (line == "0-1 {Black Mates}") ++p.mateLines[WHITE];
        if (line == "1-0 {White Mates}") ++p.mateLines[BLACK];
        if (line.rfind("tellics ptell sitting (I am mated)", 0) == 0) p.sittingMated = true;
        static const std::string waiting = "tellics ptell sitting (";
        if (line.rfind(waiting, 0) == 0 && line.find("). Tell me") != std::string::npos) {
            const std::string inside = line.substr(waiting.size(), line.find("). Tell me") - waiting.size());
            p.wantedMove = inside.empty() ? "-" : inside.substr(0, inside.find(' '));
        }
    }

    // Sends a word the engine answers with a known line and handles
    // everything until that answer; every reply owed before it must have come.
    void sync(int i) {
        Player& p = players_[i];
        const int marker = ++markerCount_;
        send(i, "zzsync" + std::to_string(marker) + "\n");
        const auto start = Clock::now();
        while (p.answeredMarker < marker) {
            if (millisecondsSince(start) > ANSWER_TIMEOUT_MS)
                fail("engine " + p.process->name() + " does not answer within " +
                     std::to_string(ANSWER_TIMEOUT_MS / 1000) + " s");
            pump(20);
        }
        dropWithheld(p.expected);
        if (!p.expected.empty())
            fail("engine " + p.process->name() + " never sent \"" + printable(p.expected.front().text) +
                 "\" in reply to \"" + printable(p.expected.front().cause) + "\"");
    }
    void syncBoth() {
        sync(0);
        sync(1);
    }

    // ---- The driver's board ----
    int playerOf(Color c) const { return players_[0].color == c ? 0 : 1; }

    // The move text an engine sent, checked and played on the driver's board.
    void playEngineMove(int i, const std::string& text) {
        Player& p = players_[i];
        if (p.color != GameBoard.sideToMove || p.forced)
            fail(p.process->name() + " moved out of turn: move " + text);
        const Move m = parseMove(GameBoard, text.c_str());
        if (!isMove(m) || !isLegalMove(GameBoard, m)) fail(p.process->name() + " sent an illegal move: move " + text);
        if (moveText(m) != text) fail(p.process->name() + " sent a move in an unexpected form: move " + text);
        if (GameBoard.ply >= MAX_GAME_PLY) fail(p.process->name() + " moved beyond the game's last ply");
        make(GameBoard, m);
        ++totals_.plies;
    }

    // The move goes to the other engine. A hand change sent while the mover
    // was about to drop reaches it after its drop and undoes it there; as a
    // server does, the driver then sends the hands as they now stand.
    void relayEngineMove(int i, const std::string& text) {
        relay(1 - i, text);
        if (!gameState.crazyhouseMode && text.find('@') != std::string::npos) sendBoth(holdingText() + "\n");
    }

    // Cases where the game cannot go on: mate, no legal move at all.
    enum class GameEnd { NONE, MATE, NO_MOVES };
    GameEnd gameEnd() {
        if (isCheckmate(GameBoard)) return GameEnd::MATE;
        static Move list[MOVE_LIST_CAPACITY];
        if (legalMoves(GameBoard, list) == 0) return GameEnd::NO_MOVES;
        return GameEnd::NONE;
    }

    // Hands of both colours as the "holding" text gives them.
    static std::string holdingText() {
        std::string text = "holding ";
        for (Color c : {WHITE, BLACK}) {
            text += '[';
            for (PieceType t = PAWN; t <= QUEEN; ++t)
                text += std::string(std::size_t(GameBoard.holdings[c][t]), "?PRNBQ"[t]);
            text += c == WHITE ? "] " : "]";
        }
        return text;
    }
    static int handSize(Color c) {
        int n = 0;
        for (PieceType t = PAWN; t <= QUEEN; ++t) n += GameBoard.holdings[c][t];
        return n;
    }
    // A piece arrives from the partner's board: both engines and the driver's
    // board learn the new hands at once. A piece an engine waits for always comes.
    void giveHoldings(Color c, PieceType t, bool waitedFor = false) {
        if ((waitedFor || handSize(c) < MAX_HAND_PIECES) && GameBoard.holdings[c][t] < MAX_HOLDING)
            setHoldingCount(GameBoard, c, t, GameBoard.holdings[c][t] + 1);
        sendBoth(holdingText() + "\n");
        ++totals_.holdings;
    }

    // ---- Noise ----
    std::string junkLine(std::size_t length) {
        // The prefix keeps the first word from being a command or a move.
        std::string s = "zz";
        while (s.size() < length) {
            const int kind = between(0, 9);
            if (kind == 0) s += char(between(1, 31));
            else if (kind == 1) s += char(between(127, 255));
            else s += char(between(33, 126));
        }
        for (char& c : s)
            if (c == '\n' || c == '\r' || c == '\0') c = 'x';
        return s;
    }

    // One line of noise that must not change the game, with its reply if it has a known one.
    void noise(int i, bool engineThinks) {
        ++totals_.noiseLines;
        const bool bughouse = !gameState.crazyhouseMode;
        switch (between(0, 14)) {
        case 0: case 1: {
            const std::string w = pick(UNKNOWN_WORDS);
            expect(i, "Illegal move: " + w, w);
            send(i, w + "\n");
            break;
        }
        case 2:
            if (coin(8)) expect(i, " Vantrel has no opening book.", "bk"), send(i, "bk\n");
            else if (coin(8)) expect(i, "Error (unknown command): pause", "pause"), send(i, "pause\n");
            else send(i, std::string(pick(IGNORED_WORDS)) + "\n");
            break;
        case 3: {
            const std::string line = junkLine(std::size_t(between(600, 5000)));
            expect(i, "Error (line too long): ignored", "a line of " + std::to_string(line.size()) + " bytes");
            send(i, line + "\n");
            break;
        }
        case 4: {
            const std::string line = junkLine(std::size_t(between(3, 40)));
            expect(i, "Illegal move: " + line, line);
            send(i, line + "\n");
            break;
        }
        case 5: {
            // The reader drops NUL bytes; the rest of the line stays one line.
            send(i, std::string("zzn\0u\0l", 7) + "\n");
            expect(i, "Illegal move: zznul", "a line with NUL bytes");
            break;
        }
        case 6: expect(i, "tellics soak", "tellics"), send(i, "tellics soak and more words\n"); break;
        case 7:
            expect(i, "tellics ptell I understand the following commands", "ptell help");
            send(i, "ptell help\n");
            break;
        case 8:
            if (bughouse) expect(i, "tellics ptell Sorry , I didn't understand bla bla", "ptell bla bla", true);
            send(i, "ptell bla bla\n");
            break;
        case 9: send(i, coin(2) ? "hard\n" : "easy\n"); break;
        case 10: send(i, "rating " + std::to_string(between(1200, 2400)) + " " + std::to_string(between(1200, 2400)) + "\n"); break;
        case 11:
            if (bughouse) send(i, std::string(pick(MALFORMED_HOLDINGS)) + "\n");
            else send(i, "holding [PNBRQ] [pnbrq]\n");  // crazyhouse keeps its own hands
            break;
        case 12:
            if (bughouse) {
                static const char* const tells[] = {"ptell hi", "ptell flag", "ptell abort", "ptell sitting",
                                                    "ptell frozen", "ptell cancel", "ptell go", "ptell e2e4"};
                send(i, std::string(pick(tells)) + "\n");
            } else {
                send(i, "ptell sit\n");  // no partner play in a crazyhouse game: ignored
            }
            break;
        case 13:
            if (engineThinks) send(i, "?\n");
            else send(i, coin(2) ? "partner soakmate\n" : "partner\n");
            break;
        case 14:
            if (bughouse && engineThinks) {
                // The partner asks it to sit, and later lets it go on.
                send(i, "ptell sit\n");
                releaseAt_[i] = Clock::now() + std::chrono::milliseconds(between(50, 800));
            } else {
                send(i, "otim " + std::to_string(between(100, 6000)) + "\n");
            }
            break;
        }
    }

    void burst(int i, bool engineThinks) {
        const int n = between(100, 1500);
        for (int k = 0; k < n; ++k) noise(i, engineThinks);
    }

    void releaseSitters() {
        for (int i = 0; i < 2; ++i)
            if (releaseAt_[i] && Clock::now() >= *releaseAt_[i]) {
                send(i, coin(3) ? "ptell cancel\nptell go\n" : "ptell go\n");
                releaseAt_[i].reset();
            }
    }

    // ---- Episodes that change the game for everybody ----

    // Both engines into force mode and idle, with every move in flight
    // handled, so that the three boards agree.
    void settle() {
        sendBoth("force\n");
        for (Player& p : players_) p.forced = true;
        for (bool moved = true; moved;) {
            moved = false;
            syncBoth();
            for (int i = 0; i < 2; ++i)
                while (!players_[i].moves.empty()) {
                    const std::string text = players_[i].moves.front();
                    players_[i].moves.pop_front();
                    players_[i].forced = false;  // it was still playing when it made this move
                    playEngineMove(i, text);
                    players_[i].forced = true;
                    relayEngineMove(i, text);
                    moved = true;
                }
        }
    }

    // Take-backs ("undo", "remove"), perhaps a few moves in force mode, and
    // the game goes on, perhaps with the engines' colours swapped.
    // False when the game ended meanwhile.
    bool takeBackEpisode() {
        ++totals_.episodes;
        settle();
        if (gameEnd() != GameEnd::NONE) return false;
        for (int k = between(0, 3); k > 0; --k) {
            if (coin(2)) {
                const bool refused = GameBoard.ply < 3;
                if (refused) for (int i = 0; i < 2; ++i) expect(i, "Cannot remove last move", "remove");
                else takeBackGameMove(GameBoard), takeBackGameMove(GameBoard);
                sendBoth("remove\n");
            } else {
                const bool refused = takeBackGameMove(GameBoard) != 0;
                if (refused) for (int i = 0; i < 2; ++i) expect(i, "Cannot undo move", "undo");
                sendBoth("undo\n");
            }
        }
        static Move list[MOVE_LIST_CAPACITY];
        for (int k = between(0, 4); k > 0; --k) {
            const int n = legalMoves(GameBoard, list);
            if (n == 0 || GameBoard.ply >= MAX_GAME_PLY - 2) break;
            const Move m = list[rng_() % unsigned(n)];
            const std::string text = moveText(m);
            for (Player& p : players_) p.forbidden.push_back("Illegal move: " + text);
            make(GameBoard, m);
            sendBoth(text + "\n");
            if (gameEnd() != GameEnd::NONE) break;
        }
        syncBoth();
        for (Player& p : players_) p.forbidden.clear();
        if (gameEnd() != GameEnd::NONE) return false;
        resume(coin(5) ? 1 - playerOf(GameBoard.sideToMove) : playerOf(GameBoard.sideToMove));
        return true;
    }

    // After force mode: one engine plays the side to move now, the other the
    // other side from the next move on.
    void resume(int mover) {
        Player& p = players_[mover];
        Player& other = players_[1 - mover];
        p.color = GameBoard.sideToMove;
        p.forced = false;
        other.color = otherColor(GameBoard.sideToMove);
        other.forced = true;
        send(mover, "go\n");
    }

    // A long game: force-mode moves towards the game's last ply, then play.
    void shuffleTowardsTheEnd() {
        sendBoth("force\n");
        for (Player& p : players_) p.forced = true;
        static Move list[MOVE_LIST_CAPACITY];
        const int target = MAX_GAME_PLY - between(4, 40);
        std::string batch;
        while (GameBoard.ply < target) {
            const int n = legalMoves(GameBoard, list);
            // Quiet piece moves that give no check, so that the game lasts:
            // pieces can always shuffle back, pawns and captures cannot.
            std::vector<Move> tiers[3];
            for (int k = 0; k < n; ++k) {
                const Move m = list[k];
                const bool quietPiece = !isDrop(m) && GameBoard.pieceOn[moveTo(m)] == 0 && movePiece(m) != PAWN;
                make(GameBoard, m);
                const bool check = inCheck(GameBoard, GameBoard.sideToMove) != 0;
                unmake(GameBoard);
                tiers[quietPiece ? (check ? 1 : 0) : 2].push_back(m);
            }
            const std::vector<Move>& from = !tiers[0].empty() ? tiers[0] : !tiers[1].empty() ? tiers[1] : tiers[2];
            if (from.empty()) break;
            const Move chosen = from[rng_() % from.size()];
            make(GameBoard, chosen);
            batch += moveText(chosen) + "\n";
            if (gameEnd() != GameEnd::NONE) {
                unmake(GameBoard);
                batch.erase(batch.rfind('\n', batch.size() - 2) + 1);
                break;
            }
            if (batch.size() > 4000) sendBoth(batch), batch.clear(), pump(0);
        }
        sendBoth(batch);
        syncBoth();
    }

    // ---- One game ----
    void startGame() {
        const bool crazyhouse = gameNumber_ % 2 == 1;
        clockGame_ = crazyhouse && coin(2);
        noisy_ = !coin(4);
        setupNewGame();
        if (crazyhouse) useCrazyhouseRules(GameBoard);
        else useBughouseRules(GameBoard);
        gameState.crazyhouseMode = crazyhouse;
        const int white = between(0, 1);
        // A depth limit of 1 stops the root search before its first iteration.
        const int sd = clockGame_ ? 0 : between(2, options_.sdMax);
        for (int i = 0; i < 2; ++i) {
            Player& p = players_[i];
            p.color = i == white ? WHITE : BLACK;
            p.forced = false;
            p.moves.clear();
            p.mateLines[WHITE] = p.mateLines[BLACK] = 0;
            p.sittingMated = false;
            p.wantedMove.clear();
            p.refusal.clear();
            releaseAt_[i].reset();
            send(i, std::string(coin(3) ? "reset " : "variant ") + (crazyhouse ? "crazyhouse" : "bughouse") + "\n");
            if (!options_.style.empty()) send(i, "style " + options_.style + "\n");
            if (options_.threads > 0) send(i, "cores " + std::to_string(options_.threads) + "\n");
            send(i, "sd " + std::to_string(sd) + "\n" + (coin(2) ? "hard\n" : "easy\n"));
            if (clockGame_) send(i, "time " + std::to_string(between(300, 3000)) + "\notim " + std::to_string(between(300, 3000)) + "\n");
        }
        syncBoth();
        // Nobody has been told to move in this game yet: whatever move came
        // before the engines answered was sent for the game before, and
        // crossed the new one on its way.
        for (Player& p : players_) p.moves.clear();
        if (coin(options_.longEvery)) {
            shuffleTowardsTheEnd();
            resume(playerOf(GameBoard.sideToMove));
        } else {
            send(white, "go\n");
        }
    }

    // Waits for the move of the engine to move, feeding noise meanwhile and
    // answering its requests as a partner would.
    std::string awaitMove(int i) {
        Player& p = players_[i];
        const auto start = Clock::now();
        auto nextNoise = Clock::now() + std::chrono::milliseconds(between(5, 400));
        int nudges = 0;
        while (p.moves.empty()) {
            if (millisecondsSince(start) > MOVE_TIMEOUT_MS)
                fail("no move from " + p.process->name() + " within " + std::to_string(MOVE_TIMEOUT_MS / 1000) + " s");
            pump(10);
            if (!players_[1 - i].moves.empty())
                fail(players_[1 - i].process->name() + " moved out of turn: move " + players_[1 - i].moves.front());
            releaseSitters();
            if (p.sittingMated) {
                p.sittingMated = false;
                if (++nudges > 20) fail(p.process->name() + " keeps sitting");
                send(i, "?\n");  // the interface's move-now
            }
            if (!p.wantedMove.empty()) {
                const std::string wanted = p.wantedMove;
                p.wantedMove.clear();
                if (++nudges > 20) fail(p.process->name() + " keeps waiting for " + wanted);
                const Move m = parseCoordinateMove(GameBoard, wanted.c_str());
                // The partner's board sends the piece it waits for.
                if (isMove(m) && isDrop(m)) giveHoldings(p.color, movePiece(m), true);
                else send(i, "?\n");
            }
            if (noisy_ && Clock::now() >= nextNoise) {
                if (coin(40)) burst(coin(3) ? 1 - i : i, true);
                else noise(coin(3) ? 1 - i : i, true);
                nextNoise = Clock::now() + std::chrono::milliseconds(between(5, 600));
            }
        }
        std::string text = p.moves.front();
        p.moves.pop_front();
        return text;
    }

    void endGame(const std::string& result) {
        releaseAt_[0].reset();
        releaseAt_[1].reset();
        if (!result.empty()) sendBoth("result " + result + "\n");
        for (Player& p : players_) p.forced = false;
        syncBoth();
        // A move that was on its way when the result went out is no fault.
        for (Player& p : players_) p.moves.clear();
        ++totals_.games[gameState.crazyhouseMode];
    }

    void playGame(int number) {
        gameNumber_ = number;
        startGame();
        const int pliesLeft = between(40, 220);
        const int lastPly = std::min(GameBoard.ply + pliesLeft, MAX_GAME_PLY - 1);
        std::string ending = "ply limit";
        for (;;) {
            const int i = playerOf(GameBoard.sideToMove);
            const std::string text = awaitMove(i);
            playEngineMove(i, text);
            const int o = 1 - i;
            relayEngineMove(i, text);
            if (players_[o].forced) {
                players_[o].forced = false;
                players_[o].color = GameBoard.sideToMove;
                send(o, "go\n");
            }
            const GameEnd end = gameEnd();
            if (end == GameEnd::MATE) {
                // The mover announces its mate, the receiver the interface's.
                const Color mated = GameBoard.sideToMove;
                const std::string line = mated == WHITE ? "0-1 {Black Mates}" : "1-0 {White Mates}";
                syncBoth();
                for (Player& p : players_)
                    if (p.mateLines[mated] != 1) fail(p.process->name() + " did not announce the mate once: " + line);
                ++totals_.mates;
                ending = "mate";
                endGame("");
                break;
            }
            if (end == GameEnd::NO_MOVES) {
                ending = "no legal move";
                endGame("1/2-1/2 {no move}");
                break;
            }
            if (GameBoard.ply >= lastPly) {
                endGame(coin(2) ? "1/2-1/2 {soak limit}" : "*");
                break;
            }
            if (millisecondsSince(start_) > 1000LL * options_.seconds + 30000) {
                ending = "time up";
                endGame("*");
                break;
            }
            if (!gameState.crazyhouseMode && coin(4)) giveHoldings(Color(between(0, 1)), PieceType(between(PAWN, QUEEN)));
            if (noisy_ && coin(25) && !takeBackEpisode()) {
                ending = "game over in force mode";
                endGame("*");
                break;
            }
            if (noisy_ && coin(options_.newGameEvery)) {
                // The interface starts the next game while this one is on.
                ending = "new game";
                syncBoth();
                for (Player& p : players_) p.moves.clear();
                ++totals_.games[gameState.crazyhouseMode];
                break;
            }
        }
        std::printf("game %3d %-10s %4d %-5s %s\n", number, gameState.crazyhouseMode ? "crazyhouse" : "bughouse",
                    GameBoard.ply - 1, plural(GameBoard.ply - 1, "ply,", "plies,"), ending.c_str());
        std::fflush(stdout);
    }

    void quitBoth() {
        sendBoth("quit\n");
        const auto start = Clock::now();
        for (;;) {
            std::vector<pollfd> fds;
            for (Player& p : players_) p.process->addPollEntries(fds);
            ::poll(fds.data(), nfds_t(fds.size()), 20);
            for (int i = 0; i < 2; ++i) {
                SoakEngine& e = *players_[i].process;
                if (!e.outputEnded()) e.serve(fds[2 * i], fds[2 * i + 1]);
                for (std::string line; e.takeLine(line);) note(e.name() + ">", line);
            }
            if (!players_[0].process->running() && !players_[1].process->running()) break;
            if (millisecondsSince(start) > EXIT_TIMEOUT_MS) fail("an engine did not end after quit");
        }
        for (Player& p : players_) {
            if (p.process->exitStatus() != 0)
                fail(p.process->name() + " ended with status " + std::to_string(p.process->exitStatus()));
            if (!p.process->stderrText().empty()) fail(p.process->name() + " wrote to standard error");
        }
        if (learning_) {
            std::error_code ignored;
            const auto size = fs::file_size(players_[0].process->folder() + "/vt-" VANTREL_VERSION_ID ".bin", ignored);
            if (size != 4194304) fail("the learn file was not saved whole at quit");
        }
    }

    Options options_;
    std::mt19937 rng_;
    std::string root_;
    Player players_[2];
    std::optional<Clock::time_point> releaseAt_[2];
    std::deque<std::string> transcript_;
    Totals totals_;
    Clock::time_point start_;
    int markerCount_ = 0, gameNumber_ = 0;
    bool learning_ = false, clockGame_ = false, noisy_ = true;
};

bool readOptions(int argc, char** argv, Options& o) {
    o.seed = unsigned(std::chrono::system_clock::now().time_since_epoch().count());
    const std::string self = argv[0];
    const std::size_t slash = self.rfind('/');
    o.engine = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vantrel";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--engine" && hasValue) o.engine = argv[++i];
        else if (a == "--seconds" && hasValue) o.seconds = std::atoi(argv[++i]);
        else if (a == "--seed" && hasValue) o.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--sd-max" && hasValue) o.sdMax = std::max(2, std::atoi(argv[++i]));
        else if (a == "--long-every" && hasValue) o.longEvery = std::max(1, std::atoi(argv[++i]));
        else if (a == "--style" && hasValue) o.style = argv[++i];
        else if (a == "--threads" && hasValue) o.threads = std::clamp(std::atoi(argv[++i]), 1, 64);
        else if (a == "--new-game-every" && hasValue) o.newGameEvery = std::max(1, std::atoi(argv[++i]));
        else if (a == "--keep") o.keep = true;
        else return false;
    }
    // The engines start in folders of their own.
    o.engine = fs::absolute(o.engine).string();
    return true;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    vantrel::Options options;
    if (!vantrel::readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: vantrel-soak [--engine PATH] [--seconds N] [--seed N] [--sd-max N] [--long-every N] [--new-game-every N] [--style WORD] [--threads N] [--keep]\n");
        return 2;
    }
    if (::access(options.engine.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "vantrel-soak: no engine at %s\n", options.engine.c_str());
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return vantrel::Soak(options).run();
}
