// vantrel-perft: counts the leaves of the legal-move tree.
//   vantrel-perft [--bughouse] [--holding [PPN][q]] [--divide] DEPTH [MOVE...]
//   vantrel-perft --cases FILE      checks every reference line of FILE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "board/tables.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "position/params.h"
#include "search/gamestate.h"
#include "testmodes/perft.h"

using namespace vantrel;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vantrel-perft [--bughouse] [--holding [WHITE][black]] [--divide] DEPTH [MOVE...]\n"
                 "       vantrel-perft --cases FILE\n");
    return 2;
}

// Returns 1 when the file can't be opened or a case fails, otherwise 0. Lines that parsePerftCase
// rejects are skipped without being counted, so a file with no accepted line reports 0 passed, 0
// failed and returns 0.
int runCases(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "vantrel-perft: cannot open %s\n", path);
        return 1;
    }
    int failures = 0, cases = 0;
    std::string line;
    while (std::getline(in, line)) {
        PerftCase c;
        if (!parsePerftCase(line, c)) continue;
        ++cases;
        std::string error;
        // The count runs on the global GameBoard, so each case has to set up its position first.
        // When setup fails, perft is not run and the count stays 0.
        std::uint64_t nodes = setupPerftPosition(c, error) ? perft(GameBoard, c.depth) : 0;
        // The error test keeps a failed setup from passing when the expected count is itself 0.
        bool ok = error.empty() && nodes == c.nodes;
        failures += !ok;
        std::printf("%s %s %s depth %d: %llu (expected %llu)%s%s\n", ok ? "ok  " : "FAIL",
                    c.crazyhouse ? "crazyhouse" : "bughouse", c.holding.c_str(), c.depth,
                    (unsigned long long)nodes, (unsigned long long)c.nodes, error.empty() ? "" : " ",
                    error.c_str());
    }
    std::printf("%d passed, %d failed\n", cases - failures, failures);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The tables come before the options are read, because --cases runs its counts from inside the
    // option loop.
    buildTables();
    buildPlacementTables();
    PerftCase c;
    c.holding = "-";
    bool divide = false;
    int i = 1;
    // Options must stand before DEPTH, as the first argument without a leading "--" ends the loop.
    // An option that lacks its value falls through to the usage text.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (!std::strcmp(argv[i], "--cases") && i + 1 < argc) return runCases(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bughouse")) c.crazyhouse = false;
        else if (!std::strcmp(argv[i], "--divide")) divide = true;
        else if (!std::strcmp(argv[i], "--holding") && i + 1 < argc) c.holding = argv[++i];
        else return usage();
    }
    if (i >= argc) return usage();
    char* end = nullptr;
    long depth = std::strtol(argv[i++], &end, 10);
    // Text after the number, as in "5x", leaves *end nonzero. An empty argument parses as 0 and
    // fails the lower bound.
    if (*end || depth < 1 || depth > MAX_HEIGHT) return usage();
    c.depth = int(depth);
    // Rejoins the moves with single spaces: e2e4 and e7e5 become "e2e4 e7e5", with no leading
    // space.
    for (; i < argc; ++i) c.moves += std::string(c.moves.empty() ? "" : " ") + argv[i];

    std::string error;
    if (!setupPerftPosition(c, error)) {
        std::fprintf(stderr, "vantrel-perft: %s\n", error.c_str());
        return 1;
    }
    // Timing starts here, so table building and position setup don't lower the reported speed.
    auto start = std::chrono::steady_clock::now();
    std::uint64_t total = 0;
    if (divide) {
        static Move roots[MOVE_LIST_CAPACITY];
        int n = legalMoves(GameBoard, roots);
        for (int k = 0; k < n; ++k) {
            char text[8];
            moveToText(roots[k], text);
            make(GameBoard, roots[k]);
            std::uint64_t nodes = perft(GameBoard, c.depth - 1);
            // The next root move was generated for the starting position, so the board must be
            // back there before it is made.
            unmake(GameBoard);
            std::printf("%s: %llu\n", text, (unsigned long long)nodes);
            total += nodes;
        }
    } else {
        total = perft(GameBoard, c.depth);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Nodes searched: %llu\n", (unsigned long long)total);
    std::printf("Time: %.3f s, %.0f nodes per second\n", seconds, seconds > 0 ? total / seconds : 0.0);
    return 0;
}
