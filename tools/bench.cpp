// vantrel-bench: searches a fixed set of crazyhouse and bughouse positions to
// a fixed depth with fixed parameters and prints the node count, which a pure
// speed change must leave unchanged, and the rate. When sjeng is installed
// both engines then think on every position for the same time, for rates to
// compare with (--no-sjeng leaves that out).
//   vantrel-bench [--no-sjeng] [--seconds N] [--rounds N] [--hash MB]
// With --threads LIST it measures instead how the strong style's rate grows
// with its threads.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/clock.h"
#include "board/history.h"
#include "board/random.h"
#include "board/tables.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "engine/parameters.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/strong/strongnet.h"
#include "search/strong/strongroot.h"
#include "search/think.h"
#include "search/threads.h"
#include "tools/arguments.h"
#include "tools/plural.h"

namespace vantrel {
namespace {

constexpr const char* SJENG = "/usr/games/sjeng";
constexpr int STRONG_BENCH_DEPTH = 11;

struct BenchPosition {
    bool crazyhouse;
    const char* moves;    // from the start, engine notation
    const char* holding;  // bughouse hands as "[white][black]", or empty
    int depth;            // iterations, as the sd command sets them
};

const BenchPosition POSITIONS[] = {
    {true, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", "", 13},
    {true, "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 g1f3 c8f5", "", 12},
    {true, "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1 f6e4 d2d4 e4d6 b5c6 d7c6 d4e5 d6f5", "", 10},
    {true, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5 f6d5 g5f7 e8f7", "", 11},
    {true, "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 c4d5 e6d5", "", 13},
    {false, "e2e4 e7e5 g1f3 b8c6", "[N][p]", 13},
    {false, "d2d4 d7d5 c1f4 g8f6 e2e3 e7e6", "[PB][NQ]", 12},
    {false, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3", "[PP][R]", 13},
};

struct Options {
    bool compare = true;
    int seconds = 1;     // sjeng's time per position; whole seconds, as its st takes them
    int rounds = 1;      // passes over the positions in the comparison
    int hashMb = 16;     // the engine's table size; sjeng's comes from its own rc file
    // Thread counts of the strong style's rate table, in the order given; none: no table.
    std::vector<int> threads;
};

// Output of the engine's own reports goes to /dev/null while the bench runs.
struct Silence {
    Silence() {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Silence() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

void fixParameters() {
    seedRandom(1);
    resetParameters();
    searchParams.nullreduct = 2;
    evalParams.nkfactor = 8;
    evalParams.bcfactor = 5;
    evalParams.defactor = 2;
    buildPlacementTables();
}

PieceType pieceOfLetter(char c) {
    switch (c) {
    case 'P': case 'p': return PAWN;
    case 'R': case 'r': return ROOK;
    case 'N': case 'n': return KNIGHT;
    case 'B': case 'b': return BISHOP;
    case 'Q': case 'q': return QUEEN;
    default: return EMPTY;
    }
}

void setHands(Board& b, const char* text) {
    int colour = -1;
    int counts[2][7] = {};
    for (const char* p = text; *p; ++p) {
        if (*p == '[') ++colour;
        else if (colour >= 0 && colour < 2 && pieceOfLetter(*p) != EMPTY) ++counts[colour][pieceOfLetter(*p)];
    }
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) setHoldingCount(b, c, t, counts[c][t]);
}

std::vector<std::string> wordsOf(const char* text) {
    std::vector<std::string> words;
    std::string w;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!w.empty()) words.push_back(w);
            w.clear();
            if (*p == 0) break;
        } else {
            w += *p;
        }
    }
    return words;
}

// GameBoard in the position, the engine to move, the tables and history fresh.
bool setUp(const BenchPosition& p) {
    setupNewGame();
    gameState.crazyhouseMode = p.crazyhouse ? 1 : 0;
    if (p.crazyhouse) useCrazyhouseRules(GameBoard);
    else useBughouseRules(GameBoard);
    for (const std::string& w : wordsOf(p.moves)) {
        const Move m = parseMove(GameBoard, w.c_str());
        if (!isMove(m) || !isLegalMove(GameBoard, m)) {
            std::fprintf(stderr, "vantrel-bench: illegal move %s in \"%s\"\n", w.c_str(), p.moves);
            return false;
        }
        make(GameBoard, m);
    }
    if (!p.crazyhouse) setHands(GameBoard, p.holding);
    GameBoard.engineColor = GameBoard.sideToMove;
    gameState.gameInProgress = 1;
    gameState.forceMode = gameState.analyzeMode = 0;
    partnerState = PartnerState{};
    searchParams.sd = p.depth;
    ageHashTables();
    resetHistory();
    GameBoard.moveStartTime = nowMilliseconds();
    return true;
}

// ---------------------------------------------------------------- sjeng

struct Child {
    pid_t pid = -1;
    int in = -1, out = -1;
};

// sjeng looks for book files in its working directory: it gets an empty one.
Child startSjeng(const std::string& directory) {
    int toChild[2], fromChild[2];
    Child c;
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(fromChild[1], 2);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        if (chdir(directory.c_str()) != 0) _exit(127);
        execl(SJENG, SJENG, (char*)nullptr);
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    c.in = toChild[1];
    c.out = fromChild[0];
    return c;
}

void sendTo(const Child& c, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(c.in, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

// Reads until the "move" line or the time runs out.
std::string readUntilMove(const Child& c, int timeoutMs) {
    std::string all;
    const double end = nowMilliseconds() + timeoutMs;
    while (all.find("\nmove ") == std::string::npos && nowMilliseconds() < end) {
        pollfd p{c.out, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(c.out, buffer, sizeof buffer);
        if (n <= 0) break;
        all.append(buffer, std::size_t(n));
    }
    return all;
}

long long numberAfter(const std::string& text, const char* label) {
    const std::size_t at = text.rfind(label);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + std::strlen(label));
}

struct SjengResult {
    long long nodes = -1;
    double ms = 0;
    std::string tables;  // what sjeng says it allocated
};

// The lines sjeng prints about its tables at start-up, joined.
std::string tableLines(const std::string& text) {
    std::string lines;
    for (std::size_t at = text.find("Allocated "); at != std::string::npos; at = text.find("Allocated ", at + 1)) {
        const std::size_t end = text.find('\n', at);
        if (!lines.empty()) lines += "; ";
        lines += text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return lines;
}

SjengResult runSjeng(const BenchPosition& p, int seconds, const std::string& directory) {
    Child c = startSjeng(directory);
    SjengResult r;
    if (c.pid <= 0) return r;
    std::string lines = "xboard\nprotover 2\nvariant ";
    lines += p.crazyhouse ? "crazyhouse\n" : "bughouse\n";
    lines += "force\n";
    for (const std::string& w : wordsOf(p.moves)) lines += w + "\n";
    if (!p.crazyhouse) {
        // sjeng wants the two groups as two words.
        const std::string hands = p.holding;
        const std::size_t split = hands.find("][");
        lines += "holding " + (split == std::string::npos ? hands : hands.substr(0, split + 1) + " " + hands.substr(split + 1)) + "\n";
    }
    lines += "post\nst " + std::to_string(seconds) + "\ngo\n";
    sendTo(c, lines);
    // It may take longer than st after a fail low; its report says how long.
    const std::string text = readUntilMove(c, 4 * seconds * 1000 + 15000);
    sendTo(c, "quit\n");
    close(c.in);
    close(c.out);
    waitpid(c.pid, nullptr, 0);
    r.nodes = numberAfter(text, "\nNodes: ");
    r.tables = tableLines(text);
    // "Used time : N" in centiseconds.
    const long long used = numberAfter(text, "Used time : ");
    r.ms = used < 0 ? seconds * 1000.0 : used * 10.0;
    return r;
}

// ------------------------------------------------------- fixed time

// The root search sets its own budget from the clocks (and in bughouse from a
// random draw) and may double it; pinned at every node, the budget is the
// same for every position and both rule sets.
double pinnedBudgetMs = 0;
void pinBudget(int, int, int, int, int) { searchControl.moveTimeBudget = pinnedBudgetMs; }

struct Rate {
    std::uint64_t nodes = 0;
    double ms = 0;
};

Rate thinkFor(const BenchPosition& p, double ms) {
    Rate r;
    if (!setUp(p)) return r;
    searchParams.sd = 0;
    // An hour on both clocks: the clock's cap of a move must not cut the pinned budget.
    for (Color c : {WHITE, BLACK}) setClock(GameBoard, c, 3600 * 1000);
    pinnedBudgetMs = ms;
    searchState.nodeObserver = pinBudget;
    const double start = nowMilliseconds();
    Move m = MOVE_END;
    {
        Silence quiet;
        think(m);
    }
    r.ms = nowMilliseconds() - start;
    searchState.nodeObserver = nullptr;
    r.nodes = searchCounters.nodeCount + searchCounters.quiesceMoves;
    return r;
}

double perSecond(std::uint64_t nodes, double ms) { return ms > 0 ? nodes * 1000.0 / ms : 0; }

struct Spread {
    double sum = 0, low = 0, high = 0;
    int n = 0;
    void add(double x) {
        low = n == 0 ? x : std::min(low, x);
        high = n == 0 ? x : std::max(high, x);
        sum += x;
        ++n;
    }
    double mean() const { return n ? sum / n : 0; }
};

// sjeng first, with st in whole seconds; the engine then thinks exactly as
// long as sjeng's report says it did, so both spend the same time.
int compareWithSjeng(const Options& o) {
    char directory[] = "/tmp/vantrel-bench-sjeng.XXXXXX";
    if (!mkdtemp(directory)) {
        std::perror("vantrel-bench: scratch directory for sjeng");
        return 1;
    }
    constexpr int N = int(sizeof POSITIONS / sizeof POSITIONS[0]);
    Spread ours[N], theirs[N], ratio[N];
    Rate ourTotal, theirTotal;
    std::string tables;
    for (int round = 1; round <= o.rounds; ++round) {
        for (int i = 0; i < N; ++i) {
            const SjengResult s = runSjeng(POSITIONS[i], o.seconds, directory);
            if (s.nodes < 0) {
                std::printf("sjeng gave no node count for position %d\n", i + 1);
                continue;
            }
            if (tables.empty()) tables = s.tables;
            const Rate v = thinkFor(POSITIONS[i], s.ms);
            const double vr = perSecond(v.nodes, v.ms), sr = perSecond(std::uint64_t(s.nodes), s.ms);
            std::printf("round %d position %d: vantrel %" PRIu64 " nodes in %.0f ms, sjeng %lld nodes in %.0f ms\n",
                        round, i + 1, v.nodes, v.ms, s.nodes, s.ms);
            ours[i].add(vr);
            theirs[i].add(sr);
            if (sr > 0) ratio[i].add(vr / sr);
            ourTotal.nodes += v.nodes;
            ourTotal.ms += v.ms;
            theirTotal.nodes += std::uint64_t(s.nodes);
            theirTotal.ms += s.ms;
        }
    }
    rmdir(directory);

    std::printf("\nSame time for both on every position (sjeng st %d, the engine as long as sjeng took); %d %s\n",
                o.seconds, o.rounds, plural(o.rounds, "round", "rounds"));
    std::printf("tables: vantrel %d MB transposition (two tables of 16-byte entries); sjeng: %s\n", o.hashMb,
                tables.empty() ? "not reported" : tables.c_str());
    std::printf("%-10s %12s %12s %8s %17s\n", "position", "vantrel n/s", "sjeng n/s", "ratio", "ratio min-max");
    for (int i = 0; i < N; ++i) {
        if (ours[i].n == 0) continue;
        std::printf("%-10d %12.0f %12.0f %8.2f %8.2f-%-8.2f\n", i + 1, ours[i].mean(), theirs[i].mean(),
                    ratio[i].mean(), ratio[i].low, ratio[i].high);
    }
    const double vr = perSecond(ourTotal.nodes, ourTotal.ms), sr = perSecond(theirTotal.nodes, theirTotal.ms);
    std::printf("%-10s %12.0f %12.0f %8.2f\n", "overall", vr, sr, sr > 0 ? vr / sr : 0);
    return 0;
}

// The strong style for the same time on every position with each thread
// count, rounds interleaved so that a disturbance of the machine hits every
// count alike; nodes of all threads over the time of the search.
int threadRates(const Options& o) {
    const int counts = int(o.threads.size());
    std::vector<Spread> rates(static_cast<std::size_t>(counts));
    for (int round = 1; round <= o.rounds; ++round) {
        for (int k = 0; k < counts; ++k) {
            if (!setSearchThreads(o.threads[std::size_t(k)])) {
                std::printf("cannot start %d threads\n", o.threads[std::size_t(k)]);
                return 1;
            }
            Rate total;
            for (const BenchPosition& p : POSITIONS) {
                if (!setUp(p)) return 1;
                searchParams.sd = 0;
                for (Color c : {WHITE, BLACK}) setClock(GameBoard, c, 3600 * 1000);
                clockState.fixedMoveMs = 1000.0 * o.seconds;
                strong::startStrongGame();
                gameState.strongStyle = 1;
                startMoveClock(GameBoard);
                const double start = nowMilliseconds();
                Move m = MOVE_END;
                {
                    Silence quiet;
                    think(m);
                }
                gameState.strongStyle = 0;
                clockState.fixedMoveMs = 0;
                total.ms += nowMilliseconds() - start;
                total.nodes += searchCounters.nodeCount + searchCounters.quiesceMoves;
            }
            const double rate = perSecond(total.nodes, total.ms);
            rates[std::size_t(k)].add(rate);
            std::printf("round %d, %d %s: %" PRIu64 " nodes in %.0f ms, %.0f nodes/s\n", round,
                        o.threads[std::size_t(k)], plural(o.threads[std::size_t(k)], "thread", "threads"), total.nodes,
                        total.ms, rate);
            std::fflush(stdout);
        }
    }
    setSearchThreads(1);
    std::printf("\nStrong style, %d s a position, %d %s\n", o.seconds, o.rounds, plural(o.rounds, "round", "rounds"));
    std::printf("%-8s %14s %17s %8s %17s\n", "threads", "nodes/s mean", "nodes/s min-max", "ratio", "ratio min-max");
    const Spread& one = rates[0];
    for (int k = 0; k < counts; ++k) {
        const Spread& r = rates[std::size_t(k)];
        // Against the first count's mean; the range pairs the extremes.
        const double base = one.mean() > 0 ? one.mean() : 1;
        std::printf("%-8d %14.0f %8.0f-%-8.0f %8.2f %8.2f-%-8.2f\n", o.threads[std::size_t(k)], r.mean(), r.low, r.high,
                    r.mean() / base, one.high > 0 ? r.low / one.high : 0, one.low > 0 ? r.high / one.low : 0);
    }
    return 0;
}

// "1,2,4,8": each a thread count a search may use.
bool threadList(const char* text, std::vector<int>& out) {
    out.clear();
    std::string list = text;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, comma - at);
        int n = 0;
        if (!numberArgument(item.c_str(), 1, MAX_SEARCH_THREADS, n)) return false;
        out.push_back(n);
        at = comma + 1;
    }
    return !out.empty();
}

int usage() {
    std::fprintf(stderr,
                 "usage: vantrel-bench [--no-sjeng] [--seconds N] [--rounds N] [--hash MB] [--threads LIST]\n"
                 "  --threads 1,2,4,8  instead of the benchmark: the strong style's nodes per second with each\n"
                 "                     thread count, N seconds a position, against the first count\n");
    return 2;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--no-sjeng")) o.compare = false;
        else if (!std::strcmp(argv[i], "--seconds") && hasValue && numberArgument(argv[i + 1], 1, 60, o.seconds)) ++i;
        else if (!std::strcmp(argv[i], "--rounds") && hasValue && numberArgument(argv[i + 1], 1, 100, o.rounds)) ++i;
        else if (!std::strcmp(argv[i], "--hash") && hasValue && numberArgument(argv[i + 1], 16, 4096, o.hashMb)) ++i;
        else if (!std::strcmp(argv[i], "--threads") && hasValue && threadList(argv[i + 1], o.threads)) ++i;
        else return usage();
    }
    buildTables();
    fixParameters();
    {
        Silence quiet;
        if (allocateHashTables(std::uint64_t(o.hashMb) << 20) != 0) return 1;
    }
    if (!o.threads.empty()) return threadRates(o);
    std::uint64_t totalNodes = 0;
    double totalMs = 0;
    int index = 0;
    for (const BenchPosition& p : POSITIONS) {
        ++index;
        if (!setUp(p)) return 1;
        const double start = nowMilliseconds();
        Move m = MOVE_END;
        {
            Silence quiet;
            think(m);
        }
        const double ms = nowMilliseconds() - start;
        const std::uint64_t nodes = searchCounters.nodeCount + searchCounters.quiesceMoves;
        char text[MOVE_TEXT_SIZE];
        moveToText(m, text);
        std::printf("position %d (%s, depth %d): %" PRIu64 " nodes, %.0f ms, move %s\n", index,
                    p.crazyhouse ? "crazyhouse" : "bughouse", p.depth, nodes, ms, text);
        totalNodes += nodes;
        totalMs += ms;
    }
    std::printf("\nNodes searched: %" PRIu64 "\n", totalNodes);
    std::printf("Nodes/second: %.0f\n", perSecond(totalNodes, totalMs));
    std::fflush(stdout);

    // The strong style on the same positions to one fixed depth in plies, as
    // it plays (with the built-in net) and with its hand-written evaluation:
    // a pure speed change of the strong search keeps both counts.
    std::string netError;
    if (!strong::loadBuiltinNetwork(netError)) {
        std::fprintf(stderr, "%s\n", netError.c_str());
        return 1;
    }
    for (const bool network : {true, false}) {
        strong::chooseNetwork(network);
        std::uint64_t strongNodes = 0;
        double strongMs = 0;
        for (const BenchPosition& p : POSITIONS) {
            if (!setUp(p)) return 1;
            searchParams.sd = STRONG_BENCH_DEPTH;
            strong::startStrongGame();
            gameState.strongStyle = 1;
            const double start = nowMilliseconds();
            Move m = MOVE_END;
            {
                Silence quiet;
                think(m);
            }
            gameState.strongStyle = 0;
            strongMs += nowMilliseconds() - start;
            strongNodes += searchCounters.nodeCount + searchCounters.quiesceMoves;
        }
        const char* name = network ? "Strong style" : "Strong style, hand-written evaluation,";
        std::printf("%s nodes searched: %" PRIu64 "\n", name, strongNodes);
        std::printf("%s nodes/second: %.0f\n", name, perSecond(strongNodes, strongMs));
    }
    std::fflush(stdout);

    if (!o.compare || access(SJENG, X_OK) != 0) return 0;
    std::printf("\n");
    return compareWithSjeng(o);
}
