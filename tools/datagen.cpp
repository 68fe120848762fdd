// vantrel-datagen: plays strong-style crazyhouse games of the engine against
// itself, one game per core it may run on, and appends their quiet positions
// with the search's score and the game's result to a file of training
// records (tools/training/trainingrecord.h) for vantrel-train.
//
// Each game starts from a position of the opening book and a few random
// legal plies, so that no two games repeat; every move is a search of a
// fixed number of nodes. Each core gets an engine process of its own in UCI
// mode, because the engine keeps one game per process; this driver keeps the
// games' boards, judges their ends and writes the records of each game once
// its result is known. A stop (Ctrl-C, SIGTERM, the count reached) drops the
// games still in play, so the file only ever holds whole games, and the next
// run appends to it.
//
// With --gifts the games are bughouse games of one board: after a ply, with
// that chance in a thousand, a piece from an imagined partner's board lands
// in a hand, so that the net sees hands that grow without a capture here.
//
//   vantrel-datagen --output FILE [--nodes N] [--games N] [--positions N] [--workers N]
//                   [--book FILE] [--random-plies N] [--seed N] [--engine PATH] [--hash MB]
//                   [--gifts PER_THOUSAND]
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/tables.h"
#include "board/types.h"
#include "board/version.h"
#include "engine/parameters.h"
#include "position/fen.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/search.h"
#include "tools/arena/engineprocess.h"
#include "tools/arena/movetext.h"
#include "tools/arena/openings.h"
#include "tools/arguments.h"
#include "tools/training/trainingrecord.h"

namespace vantrel {
namespace {

using training::TrainingPosition;
using Clock = std::chrono::steady_clock;

constexpr int MOVE_TIMEOUT_MS = 60000;
constexpr int MAX_RESTARTS = 5;
// The engine reads lines of up to this many characters; a longer game is
// sent as the FEN of its current position.
constexpr std::size_t MAX_POSITION_LINE = 500;
constexpr int PROGRESS_EVERY_MS = 10000;

struct Options {
    std::string output, book = "books/crazyhouse_cp_130.epd", engine;
    int nodes = 10000;
    int games = 0, positions = 0;  // 0: until stopped
    int workers = 0;               // 0: one per core this process may run on
    int randomPlies = 4;           // up to this many after the book's position
    int hashMb = 16;
    int maxPly = 400;              // a game this long is a draw
    // Both sides' scores beyond this for ADJUDICATE_PLIES plies end the game.
    int adjudicateCp = 2500;
    int gifts = 0;  // per thousand plies; 0: crazyhouse
    unsigned seed = 0;
};
constexpr int ADJUDICATE_PLIES = 4;
// Beyond this a bughouse score is a mate a dropped piece might still block:
// no position for an evaluation to learn from.
constexpr int BUGHOUSE_SCORE_LIMIT = 15000;
// How often each kind arrives from the other board, by PieceType: roughly
// how often each is taken there (pawns most, then the minor pieces).
constexpr std::array<int, 6> GIFT_WEIGHTS = {0, 8, 1, 3, 3, 1};

volatile std::sig_atomic_t stopAsked = 0;
void onSignal(int) { stopAsked = 1; }

struct Game {
    std::unique_ptr<Board> board = std::make_unique<Board>();
    // The last position after which nothing could repeat, and the moves since:
    // the engine sees the repetitions of the game without the whole game.
    std::string baseFen;
    std::vector<std::string> movesSinceBase;
    std::map<std::uint64_t, int> seen;
    std::vector<TrainingPosition> positions;
    int ply = 0;
    bool scoreSeen = false;
    int score = 0;      // last reported, side to move's view
    int mateSign = 0;   // +1 the side to move mates, -1 it is mated, 0 no mate score
    int decisivePlies = 0, decisiveSign = 0;  // white's view
};

struct Worker {
    arena::EngineProcess engine;
    Game game;
    bool searching = false;
    Clock::time_point askedAt;
    int restarts = 0;
};

struct Totals {
    std::uint64_t games = 0, positions = 0, whiteWins = 0, draws = 0, blackWins = 0, dropped = 0;
};

long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::uint64_t repetitionKey(const Board& b) { return b.hashKey ^ std::uint64_t(b.sideToMove); }

int usage() {
    std::fprintf(stderr,
                 "usage: vantrel-datagen --output FILE [--nodes N] [--games N] [--positions N] [--workers N]\n"
                 "                       [--book FILE] [--random-plies N] [--seed N] [--engine PATH] [--hash MB]\n"
                 "                       [--gifts PER_THOUSAND]\n"
                 "  appends strong-style self-play positions to FILE (created when missing); one game per core\n"
                 "  the process may run on (taskset -c LIST vantrel-datagen ...), or --workers N; --gifts plays\n"
                 "  bughouse, a piece from the other board reaching a hand after that many plies in a thousand\n");
    return 2;
}

class Generator {
public:
    Generator(const Options& o, std::vector<std::string> book, int fd)
        : options(o), openings(std::move(book)), output(fd), random(o.seed) {}

    int run();

private:
    bool startWorker(Worker& w);
    bool newGame(Worker& w);
    void ask(Worker& w);
    void onLine(Worker& w, const std::string& line);
    void onBestMove(Worker& w, const std::string& text);
    // A piece from the other board lands in a hand, now and then.
    bool maybeGift(Board& b);
    // Ends the game: writes its positions with the result (for White: 2, 1, 0).
    bool finish(Worker& w, int whiteResult);
    void restart(Worker& w, const std::string& why);
    void progress(bool last);
    bool done() const {
        return (options.games > 0 && totals.games >= std::uint64_t(options.games)) ||
               (options.positions > 0 && totals.positions >= std::uint64_t(options.positions));
    }

    const Options& options;
    std::vector<std::string> openings;
    int output;
    std::mt19937_64 random;
    std::discrete_distribution<PieceType> giftKinds{GIFT_WEIGHTS.begin(), GIFT_WEIGHTS.end()};
    std::vector<std::unique_ptr<Worker>> workers;
    Totals totals;
    bool failed = false;
    Clock::time_point started = Clock::now(), lastProgress = Clock::now();
    std::uint64_t positionsAtLastProgress = 0;
    std::string scratch;  // the engines' working folder
};

bool Generator::startWorker(Worker& w) {
    std::string error;
    if (!arena::startEngine(w.engine, "'" + options.engine + "'", scratch, error)) {
        std::fprintf(stderr, "vantrel-datagen: cannot start %s: %s\n", options.engine.c_str(), error.c_str());
        return false;
    }
    // The first line decides the protocol; the strong style is UCI's default.
    arena::sendLine(w.engine, "uci");
    arena::sendLine(w.engine, "setoption name Style value strong");
    arena::sendLine(w.engine, "setoption name Hash value " + std::to_string(options.hashMb));
    if (options.gifts > 0) arena::sendLine(w.engine, "setoption name UCI_Variant value bughouse");
    return newGame(w);
}

// A book position and up to randomPlies random legal plies; a start that
// ends the game at once is drawn again.
bool Generator::newGame(Worker& w) {
    Game& g = w.game;
    Move list[MOVE_LIST_CAPACITY];
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string& line = openings[random() % openings.size()];
        PositionSetup setup;
        const std::string fen = line.substr(0, line.find(';'));
        Board& b = *g.board;
        setupInitialPosition(b);
        if (options.gifts > 0) useBughouseRules(b);
        else useCrazyhouseRules(b);
        if (const char* error = readFen(fen.c_str(), setup); error || (error = setPosition(b, setup))) {
            std::fprintf(stderr, "vantrel-datagen: book position \"%s\": %s\n", fen.c_str(), error);
            return false;
        }
        const int plies = int(random() % unsigned(options.randomPlies + 1));
        bool over = false;
        for (int i = 0; i < plies && !over; ++i) {
            const int n = legalMoves(b, list);
            if (n == 0) over = true;
            else make(b, list[random() % unsigned(n)]);
        }
        if (over || legalMoves(b, list) == 0) continue;
        g.baseFen = fenOf(setupOf(b));
        g.movesSinceBase.clear();
        g.seen.clear();
        g.seen[repetitionKey(b)] = 1;
        g.positions.clear();
        g.ply = 0;
        g.decisivePlies = g.decisiveSign = 0;
        arena::sendLine(w.engine, "ucinewgame");
        ask(w);
        return true;
    }
    std::fprintf(stderr, "vantrel-datagen: no playable start found in the book\n");
    return false;
}

void Generator::ask(Worker& w) {
    Game& g = w.game;
    std::string line = "position fen " + g.baseFen;
    if (!g.movesSinceBase.empty()) {
        line += " moves";
        for (const std::string& m : g.movesSinceBase) line += " " + m;
    }
    if (line.size() > MAX_POSITION_LINE) {
        g.baseFen = fenOf(setupOf(*g.board));
        g.movesSinceBase.clear();
        line = "position fen " + g.baseFen;
    }
    g.scoreSeen = false;
    g.mateSign = 0;
    arena::sendLine(w.engine, line);
    arena::sendLine(w.engine, "go nodes " + std::to_string(options.nodes));
    w.searching = true;
    w.askedAt = Clock::now();
}

void Generator::onLine(Worker& w, const std::string& line) {
    if (!w.searching) return;
    if (line.rfind("info ", 0) == 0 && line.find(" string ") == std::string::npos) {
        const std::size_t at = line.find(" score ");
        if (at == std::string::npos) return;
        int value = 0;
        char kind[8] = "";
        if (std::sscanf(line.c_str() + at, " score %7s %d", kind, &value) != 2) return;
        Game& g = w.game;
        g.scoreSeen = true;
        if (!std::strcmp(kind, "mate")) {
            g.mateSign = value > 0 ? 1 : -1;
        } else {
            g.mateSign = 0;
            g.score = value;
        }
    } else if (line.rfind("bestmove ", 0) == 0) {
        onBestMove(w, line.substr(9, line.find(' ', 9) == std::string::npos ? std::string::npos
                                                                              : line.find(' ', 9) - 9));
    }
}

void Generator::onBestMove(Worker& w, const std::string& text) {
    w.searching = false;
    Game& g = w.game;
    Board& b = *g.board;
    const Move m = arena::readMoveText(b, text);
    if (!isMove(m)) return restart(w, "the engine played " + text + ", no legal move here");
    const Color us = b.sideToMove;
    if (g.mateSign != 0) {
        // A mate the search has seen decides the game: its last moves teach nothing.
        if (!finish(w, g.mateSign > 0 ? (us == WHITE ? 2 : 0) : (us == WHITE ? 0 : 2))) return;
        if (!done() && !stopAsked) newGame(w);
        return;
    }
    const bool capture = b.pieceOn[moveTo(m)] != EMPTY || (movePiece(m) == PAWN && moveTo(m) == b.epSquare);
    const bool judgeable = options.gifts == 0 || std::abs(g.score) < BUGHOUSE_SCORE_LIMIT;
    if (g.scoreSeen && !capture && !inCheck(b, us) && judgeable) {
        TrainingPosition p;
        p.setup = setupOf(b);
        p.score = g.score;
        p.ply = g.ply;
        g.positions.push_back(p);
    }
    const int whiteScore = us == WHITE ? g.score : -g.score;
    const int sign = whiteScore >= options.adjudicateCp ? 1 : whiteScore <= -options.adjudicateCp ? -1 : 0;
    g.decisivePlies = sign != 0 && sign == g.decisiveSign ? g.decisivePlies + 1 : sign != 0;
    g.decisiveSign = sign;

    bool irreversible = capture || isDrop(m) || movePiece(m) == PAWN;
    make(b, m);
    ++g.ply;
    if (options.gifts > 0) irreversible |= maybeGift(b);
    if (irreversible) {
        g.baseFen = fenOf(setupOf(b));
        g.movesSinceBase.clear();
        g.seen.clear();
    } else {
        g.movesSinceBase.push_back(arena::coordinateText(m));
    }
    Move list[MOVE_LIST_CAPACITY];
    int result = -1;
    // In bughouse a side without a move would wait for a piece; with no
    // partner to send one, a check it cannot meet loses and a stalemate draws.
    if (legalMoves(b, list) == 0) result = inCheck(b, b.sideToMove) ? (b.sideToMove == WHITE ? 0 : 2) : 1;
    else if (++g.seen[repetitionKey(b)] >= 3 || g.ply >= options.maxPly) result = 1;
    else if (g.decisivePlies >= ADJUDICATE_PLIES) result = sign > 0 ? 2 : 0;
    if (result < 0) return ask(w);
    if (!finish(w, result)) return;
    if (!done() && !stopAsked) newGame(w);
}

bool Generator::maybeGift(Board& b) {
    if (int(random() % 1000) >= options.gifts) return false;
    const Color c = random() % 2 == 0 ? WHITE : BLACK;
    const PieceType t = giftKinds(random);
    if (b.holdings[c][t] >= MAX_HOLDING) return false;
    setHoldingCount(b, c, t, b.holdings[c][t] + 1);
    return true;
}

bool Generator::finish(Worker& w, int whiteResult) {
    Game& g = w.game;
    for (TrainingPosition& p : g.positions) p.result = p.setup.sideToMove == WHITE ? whiteResult : 2 - whiteResult;
    if (!training::appendRecords(output, g.positions)) {
        std::fprintf(stderr, "vantrel-datagen: cannot write to %s: %s\n", options.output.c_str(),
                     std::strerror(errno));
        failed = true;
        return false;
    }
    ++totals.games;
    totals.positions += g.positions.size();
    (whiteResult == 2 ? totals.whiteWins : whiteResult == 1 ? totals.draws : totals.blackWins) += 1;
    g.positions.clear();
    return true;
}

void Generator::restart(Worker& w, const std::string& why) {
    std::fprintf(stderr, "vantrel-datagen: %s; the game is dropped and the engine restarted\n", why.c_str());
    ++totals.dropped;
    arena::stopEngine(w.engine, 200);
    w.engine = arena::EngineProcess{};
    w.searching = false;
    if (++w.restarts > MAX_RESTARTS || !startWorker(w)) {
        std::fprintf(stderr, "vantrel-datagen: giving up after %d restarts\n", w.restarts - 1);
        failed = true;
    }
}

void Generator::progress(bool last) {
    const double seconds = double(msSince(started)) / 1000.0;
    const double interval = double(msSince(lastProgress)) / 1000.0;
    std::fprintf(stderr,
                 "%s%llu games (+%llu =%llu -%llu for White), %llu positions, %.0f positions/s (%.0f lately), "
                 "%.0f s\n",
                 last ? "done: " : "", (unsigned long long)totals.games, (unsigned long long)totals.whiteWins,
                 (unsigned long long)totals.draws, (unsigned long long)totals.blackWins,
                 (unsigned long long)totals.positions, seconds > 0 ? double(totals.positions) / seconds : 0.0,
                 interval > 0 ? double(totals.positions - positionsAtLastProgress) / interval : 0.0, seconds);
    lastProgress = Clock::now();
    positionsAtLastProgress = totals.positions;
}

int Generator::run() {
    // The engines write their logs into their working folder: there the log
    // is a link to /dev/null, so that hours of games fill no disk.
    std::string folder = (std::filesystem::temp_directory_path() / "vantrel-datagen.XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "vantrel-datagen: cannot make a working folder: %s\n", std::strerror(errno));
        return 1;
    }
    scratch = folder;
    std::error_code ec;
    std::filesystem::create_symlink("/dev/null", std::filesystem::path(scratch) / ("vt-" VANTREL_VERSION_ID ".txt"), ec);
    for (int i = 0; i < options.workers; ++i) {
        workers.push_back(std::make_unique<Worker>());
        if (!startWorker(*workers.back())) {
            failed = true;
            break;
        }
    }
    std::vector<pollfd> fds;
    std::vector<std::string> lines;
    while (!failed && !stopAsked && !done()) {
        fds.clear();
        for (auto& w : workers) {
            fds.push_back({w->engine.out.closed ? -1 : w->engine.out.fd, POLLIN, 0});
            fds.push_back({w->engine.err.closed ? -1 : w->engine.err.fd, POLLIN, 0});
        }
        const int ready = poll(fds.data(), fds.size(), 500);
        if (ready < 0 && errno != EINTR) break;
        for (std::size_t i = 0; i < workers.size() && !failed && !stopAsked && !done(); ++i) {
            Worker& w = *workers[i];
            if (fds[2 * i + 1].revents) {
                lines.clear();
                arena::readLines(w.engine.err, lines);  // read only so that its pipe never fills
            }
            if (fds[2 * i].revents) {
                lines.clear();
                arena::readLines(w.engine.out, lines);
                for (const std::string& line : lines) onLine(w, line);
            }
            if (w.engine.out.closed) restart(w, "the engine ended");
            else if (w.searching && msSince(w.askedAt) > MOVE_TIMEOUT_MS) restart(w, "the engine took a minute");
        }
        if (msSince(lastProgress) >= PROGRESS_EVERY_MS) progress(false);
    }
    for (auto& w : workers) {
        arena::sendLine(w->engine, "quit");
        arena::stopEngine(w->engine, 2000);
    }
    std::filesystem::remove_all(scratch, ec);
    progress(true);
    if (stopAsked) std::fprintf(stderr, "stopped: the games in play were left out; a new run appends\n");
    return failed ? 1 : 0;
}

int coresGiven() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

std::string engineBesideThisProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "vantrel" : (self.parent_path() / "vantrel").string();
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    Options o;
    bool seeded = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        const char* a = argv[i];
        const char* v = hasValue ? argv[i + 1] : "";
        int n = 0;
        if (!std::strcmp(a, "--output") && hasValue) o.output = v, ++i;
        else if (!std::strcmp(a, "--book") && hasValue) o.book = v, ++i;
        else if (!std::strcmp(a, "--engine") && hasValue) o.engine = v, ++i;
        else if (!std::strcmp(a, "--nodes") && numberArgument(v, 1, 100000000, o.nodes)) ++i;
        else if (!std::strcmp(a, "--games") && numberArgument(v, 1, 2000000000, o.games)) ++i;
        else if (!std::strcmp(a, "--positions") && numberArgument(v, 1, 2000000000, o.positions)) ++i;
        else if (!std::strcmp(a, "--workers") && numberArgument(v, 1, 256, o.workers)) ++i;
        else if (!std::strcmp(a, "--random-plies") && numberArgument(v, 0, 40, o.randomPlies)) ++i;
        else if (!std::strcmp(a, "--hash") && numberArgument(v, 1, 4096, o.hashMb)) ++i;
        else if (!std::strcmp(a, "--gifts") && numberArgument(v, 0, 1000, o.gifts)) ++i;
        else if (!std::strcmp(a, "--seed") && numberArgument(v, 0, 2000000000, n)) o.seed = unsigned(n), seeded = true, ++i;
        else return usage();
    }
    if (o.output.empty()) return usage();
    if (!seeded) o.seed = std::random_device{}();
    if (o.workers == 0) o.workers = coresGiven();
    if (o.engine.empty()) o.engine = engineBesideThisProgram();
    o.engine = std::filesystem::absolute(o.engine).string();
    if (access(o.engine.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "vantrel-datagen: no engine at %s (--engine PATH names one)\n", o.engine.c_str());
        return 1;
    }
    std::vector<std::string> book;
    std::string error;
    if (!arena::readEpdFile(o.book, book, error)) {
        std::fprintf(stderr, "vantrel-datagen: %s\n", error.c_str());
        return 1;
    }
    buildTables();
    resetParameters();
    std::uint64_t already = 0;
    const int fd = training::openForAppend(o.output, already, error);
    if (fd < 0) {
        std::fprintf(stderr, "vantrel-datagen: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "vantrel-datagen: %s with %llu positions; %d %s, %d nodes a move, seed %u\n",
                 o.output.c_str(), (unsigned long long)already, o.workers, o.workers == 1 ? "game" : "games at a time",
                 o.nodes, o.seed);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    Generator generator(o, std::move(book), fd);
    const int status = generator.run();
    close(fd);
    return status;
}
