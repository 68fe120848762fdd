// vantrel-tune: fits the strong style's evaluation weights to game records.
// It reads crazyhouse games in PGN (as tools/match and xboard write them),
// keeps the quiet positions of each game from a given ply on (or all of them)
// with the game's result, and changes one weight at a time by a step while that lowers the
// mean squared error between the result and a logistic of the evaluation.
// Every tenth game is held out and its error printed beside, so that a fit
// which only learns its own games shows. It prints the weights it ends with
// in the terms of search/strong/strongtune.h.
//   vantrel-tune [--all] [--from PLY] [--rounds N] FILE.pgn...
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "engine/notation.h"
#include "engine/parameters.h"
#include "position/exchange.h"
#include "position/fen.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/strong/strongeval.h"
#include "search/strong/strongtune.h"
#include "tools/arguments.h"
#include "tools/plural.h"

namespace vantrel {
namespace {

struct Sample {
    PositionSetup setup;
    double result;  // for White: 1, 0.5 or 0
};

struct Samples {
    std::vector<Sample> fit, held;
    int games = 0, skippedGames = 0;
};

struct Options {
    bool all = false;  // every position, not only the quiet ones
    int from = 12;
    int rounds = 20;
    std::vector<std::string> files;
};

int usage() {
    std::fprintf(stderr, "usage: vantrel-tune [--all] [--from PLY] [--rounds N] FILE.pgn...\n");
    return 2;
}

// Quiet enough for the static evaluation to speak for the position: the side
// to move is not in check and has no capture that wins material.
bool isQuiet(Board& b) {
    if (inCheck(b, b.sideToMove)) return false;
    Move list[MOVE_LIST_CAPACITY];
    const int n = generateCaptures(b, list);
    for (int i = 0; i < n; ++i)
        if (b.pieceOn[moveTo(list[i])] != EMPTY && staticExchange(b, b.sideToMove, list[i]) > 0) return false;
    return true;
}

std::string stripped(std::string move) {
    while (!move.empty() && std::strchr("+#!?", move.back())) move.pop_back();
    return move;
}

// One game's movetext: its moves, comments and move numbers left out.
std::vector<std::string> movesOf(const std::string& text) {
    std::vector<std::string> moves;
    int depth = 0;
    std::string word;
    auto flush = [&] {
        if (word.empty()) return;
        const bool number = word.find_first_not_of("0123456789.") == std::string::npos;
        const bool result = word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
        std::size_t dot = word.find_last_of('.');
        if (!number && !result) moves.push_back(dot == std::string::npos ? word : word.substr(dot + 1));
        word.clear();
    };
    for (const char c : text) {
        if (c == '{') { flush(); ++depth; continue; }
        if (c == '}') { depth = std::max(0, depth - 1); continue; }
        if (depth > 0) continue;
        if (std::isspace(static_cast<unsigned char>(c))) flush();
        else word += c;
    }
    flush();
    return moves;
}

// Plays a game from the start and keeps its quiet positions; false when a
// move does not read as a legal one, and the game is left out.
bool readGame(Board& b, const std::vector<std::string>& moves, double result, const Options& o,
              std::vector<Sample>& out) {
    setupInitialPosition(b);
    useCrazyhouseRules(b);
    std::vector<Sample> kept;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (int(i) >= o.from && (o.all || isQuiet(b))) kept.push_back({setupOf(b), result});
        const std::string text = stripped(moves[i]);
        const Move m = parseMove(b, text.c_str());
        if (!isMove(m) || !isLegalMove(b, m) || b.ply >= MAX_GAME_PLY) return false;
        make(b, m);
    }
    out.insert(out.end(), kept.begin(), kept.end());
    return true;
}

bool readFile(const std::string& name, Board& b, const Options& o, Samples& samples) {
    std::ifstream in(name);
    if (!in) {
        // The shell passes a pattern that matched nothing as it stands.
        const bool pattern = name.find_first_of("*?[") != std::string::npos;
        std::fprintf(stderr, "vantrel-tune: cannot read %s%s\n", name.c_str(),
                     pattern ? " (a pattern that matched no file: no match has left its records there yet)" : "");
        return false;
    }
    std::string line, movetext;
    std::string result, variant;
    bool inMoves = false;
    auto finish = [&] {
        if (movetext.empty()) return;
        const double r = result == "1-0" ? 1.0 : result == "0-1" ? 0.0 : result == "1/2-1/2" ? 0.5 : -1.0;
        if (r >= 0 && (variant.empty() || variant == "crazyhouse")) {
            std::vector<Sample>& to = samples.games % 10 == 9 ? samples.held : samples.fit;
            if (readGame(b, movesOf(movetext), r, o, to)) ++samples.games;
            else ++samples.skippedGames;
        } else {
            ++samples.skippedGames;
        }
        movetext.clear();
        result.clear();
        variant.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            if (inMoves) finish();
            inMoves = false;
            char value[64] = {};
            if (std::sscanf(line.c_str(), "[Result \"%63[^\"]\"]", value) == 1) result = value;
            if (std::sscanf(line.c_str(), "[Variant \"%63[^\"]\"]", value) == 1) variant = value;
            continue;
        }
        if (!line.empty()) inMoves = true;
        movetext += line;
        movetext += ' ';
    }
    finish();
    return true;
}

// ------------------------------------------------------------------ the fit

// A weight the fit may change, and the step it changes by.
struct Weight {
    int* value;
    int step;
};

std::vector<Weight> tunedWeights() {
    strong::StrongWeights& w = strong::strongWeights;
    std::vector<Weight> list;
    for (PieceType t = PAWN; t <= QUEEN; ++t) list.push_back({&w.boardValue[t], 10});
    for (PieceType t = PAWN; t <= QUEEN; ++t) list.push_back({&w.handValue[t], 10});
    list.push_back({&w.zoneAttack, 1});
    list.push_back({&w.zoneWeak, 2});
    for (PieceType t = PAWN; t <= QUEEN; ++t) list.push_back({&w.handDanger[t], 2});
    for (PieceType t = PAWN; t <= QUEEN; ++t) list.push_back({&w.dropCheck[t], 2});
    list.push_back({&w.shelterPawn, 2});
    for (int r = 1; r < 8; ++r) list.push_back({&w.kingRankPenalty[r], 10});
    list.push_back({&w.controlWeight, 1});
    list.push_back({&w.enemyZoneControl, 1});
    list.push_back({&w.undevelopedMinor, 3});
    list.push_back({&w.earlyQueen, 3});
    list.push_back({&w.tempo, 5});
    return list;
}

double expected(int whiteScore, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * whiteScore / 400.0)); }

// The evaluation of a sample's position for White under the current weights;
// false when the set-up is no position. One thread only: setPosition forms
// the Board through a scratch board of its own.
bool whiteScore(const Sample& s, int& out) {
    static std::unique_ptr<Board> b;
    if (!b) {
        b = std::make_unique<Board>();
        setupInitialPosition(*b);
        useCrazyhouseRules(*b);
    }
    if (setPosition(*b, s.setup) != nullptr) return false;
    const int score = strong::evaluate(*b);
    out = b->sideToMove == WHITE ? score : -score;
    return true;
}

// Mean squared error of the samples under the current weights.
double meanError(const std::vector<Sample>& samples, double k) {
    double sum = 0;
    for (const Sample& s : samples) {
        int white;
        if (!whiteScore(s, white)) continue;
        const double e = expected(white, k) - s.result;
        sum += e * e;
    }
    return samples.empty() ? 0 : sum / double(samples.size());
}

// How often White won, by the evaluation's score of the position for White:
// the curve the logistic is fitted to.
void printBuckets(const std::vector<Sample>& samples) {
    constexpr int WIDTH = 200, COUNT = 11, LOW = -WIDTH * COUNT / 2;
    double sum[COUNT] = {};
    int n[COUNT] = {};
    for (const Sample& s : samples) {
        int white;
        if (!whiteScore(s, white)) continue;
        const int i = std::clamp((white - LOW) / WIDTH, 0, COUNT - 1);
        sum[i] += s.result;
        ++n[i];
    }
    for (int i = 0; i < COUNT; ++i) {
        if (n[i] == 0) continue;
        char range[40];
        if (i == 0) std::snprintf(range, sizeof range, "below %+d", LOW + WIDTH);
        else if (i == COUNT - 1) std::snprintf(range, sizeof range, "from %+d", LOW + i * WIDTH);
        else std::snprintf(range, sizeof range, "%+d to %+d", LOW + i * WIDTH, LOW + (i + 1) * WIDTH);
        std::printf("score %-14s %7d %-9s White scored %.3f\n", range, n[i], plural(n[i], "position,", "positions,"),
                    sum[i] / n[i]);
    }
}

// The scale of the logistic that fits the first weights best.
double fitScale(const std::vector<Sample>& samples) {
    double best = 1.0, bestError = meanError(samples, best);
    for (double step = 0.5; step > 0.01; step /= 2) {
        for (const double k : {best - step, best + step}) {
            if (k <= 0) continue;
            const double e = meanError(samples, k);
            if (e < bestError) bestError = e, best = k;
        }
    }
    return best;
}

void printWeights() {
    const strong::StrongWeights& w = strong::strongWeights;
    auto row = [](const char* name, const int* v, int n) {
        std::printf("%s = {", name);
        for (int i = 0; i < n; ++i) std::printf("%s%d", i ? ", " : "", v[i]);
        std::printf("}\n");
    };
    row("BOARD_VALUE", w.boardValue, 7);
    row("HAND_VALUE", w.handValue, 7);
    std::printf("ZONE_ATTACK = %d\nZONE_WEAK = %d\n", w.zoneAttack, w.zoneWeak);
    row("HAND_DANGER", w.handDanger, 7);
    row("DROP_CHECK", w.dropCheck, 7);
    std::printf("SHELTER_PAWN = %d\n", w.shelterPawn);
    row("KING_RANK_PENALTY", w.kingRankPenalty, 8);
    std::printf("CONTROL_WEIGHT = %d\nENEMY_ZONE_CONTROL = %d\nUNDEVELOPED_MINOR = %d\nEARLY_QUEEN = %d\nTEMPO = %d\n",
                w.controlWeight, w.enemyZoneControl, w.undevelopedMinor, w.earlyQueen, w.tempo);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--from") && hasValue && numberArgument(argv[i + 1], 0, 400, o.from)) ++i;
        else if (!std::strcmp(argv[i], "--rounds") && hasValue && numberArgument(argv[i + 1], 0, 1000, o.rounds)) ++i;
        else if (!std::strcmp(argv[i], "--all")) o.all = true;
        else if (argv[i][0] == '-') return usage();
        else o.files.push_back(argv[i]);
    }
    if (o.files.empty()) return usage();
    buildTables();
    // Only the exchange values of the quietness test come from the parameters.
    resetParameters();

    Samples samples;
    {
        auto b = std::make_unique<Board>();
        for (const std::string& f : o.files)
            if (!readFile(f, *b, o, samples)) return 1;
    }
    std::printf("%d %s read, %d left out; %zu %s to fit, %zu held out\n", samples.games,
                plural(samples.games, "game", "games"), samples.skippedGames, samples.fit.size(),
                plural((long long)samples.fit.size(), "position", "positions"), samples.held.size());
    if (samples.fit.empty()) {
        std::fprintf(stderr, "vantrel-tune: no positions to fit\n");
        return 1;
    }

    printBuckets(samples.fit);
    const double k = fitScale(samples.fit);
    double error = meanError(samples.fit, k);
    std::printf("scale %.3f: error %.6f, held out %.6f\n", k, error, meanError(samples.held, k));
    std::vector<Weight> weights = tunedWeights();
    for (int round = 1; round <= o.rounds; ++round) {
        int changed = 0;
        for (Weight& w : weights) {
            for (const int sign : {+1, -1}) {
                *w.value += sign * w.step;
                const double e = meanError(samples.fit, k);
                if (e < error) {
                    error = e;
                    ++changed;
                    break;
                }
                *w.value -= sign * w.step;
            }
        }
        std::printf("round %d: %d %s changed, error %.6f, held out %.6f\n", round, changed,
                    plural(changed, "weight", "weights"), error,
                    meanError(samples.held, k));
        std::fflush(stdout);
        if (changed == 0) break;
    }
    printWeights();
    return 0;
}
