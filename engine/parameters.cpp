#include "engine/parameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "board/random.h"
#include "board/types.h"
#include "engine/commandfiles.h"
#include "engine/console.h"
#include "position/params.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/searchcontrol.h"

namespace vantrel {


namespace {

struct PersonalityList {
    char files[MAX_PERSONALITIES][512];
    int count = 0;
};
PersonalityList personalities;
bool runningPersonality = false;

struct ParameterWord {
    const char* word;
    int* value;
    int low = -PARAMETER_LIMIT, high = PARAMETER_LIMIT;
};

const ParameterWord PARAMETER_WORDS[] = {
    {"sd", &searchParams.sd},
    // A negative reduction would search the null move deeper than its own
    // node, again below every null move: no search would ever end.
    {"nullreduct", &searchParams.nullreduct, 0},
    {"capext", &searchParams.capext},
    {"checkext", &searchParams.checkext},
    {"forceext", &searchParams.forceext},
    {"qvalue", &evalParams.pieceValues[QUEEN]},
    {"rvalue", &evalParams.pieceValues[ROOK]},
    {"bvalue", &evalParams.pieceValues[BISHOP]},
    {"nvalue", &evalParams.pieceValues[KNIGHT]},
    {"bcfactor", &evalParams.bcfactor},
    {"nkfactor", &evalParams.nkfactor},
    {"defactor", &evalParams.defactor},
};

}  // namespace

void resetParameters() {
    searchParams.fullWidthPlies = 3;
    searchParams.sd = 0;
    searchParams.checkext = 3;
    searchParams.capext = 2;
    searchParams.forceext = 2;
    // One draw per statement: the order of the draws decides the style.
    searchParams.nullreduct = 1 + drawRandom() % 3;
    evalParams.nkfactor = 5 + drawRandom() % 10;
    evalParams.bcfactor = 3 + drawRandom() % 7;
    evalParams.defactor = 1 + drawRandom() % 3;
    evalParams.pieceValues[PAWN] = 100;
    evalParams.pieceValues[ROOK] = 200;
    evalParams.pieceValues[KNIGHT] = 192;
    evalParams.pieceValues[BISHOP] = 195;
    evalParams.pieceValues[QUEEN] = 390;
}

bool setParameter(const char* word, int value) {
    for (const ParameterWord& p : PARAMETER_WORDS)
        if (std::strcmp(word, p.word) == 0) {
            *p.value = std::clamp(value, p.low, p.high);
            return true;
        }
    return false;
}

void setHashSize(int megabytes) {
    // 64-bit arithmetic: N megabytes of 4096 and more do not fit 32 bits.
    const unsigned long long bytes = (unsigned long long)std::max(megabytes, 0) * 1048576ULL;
    // The learn tables are made anew with the others; "quit" would then save
    // empty tables over a learn file built up over many games.
    std::unique_ptr<LearnEntry[]> learned;
    if (gameState.learningOn && tt.learnTables[WHITE] && tt.learnTables[BLACK]) {
        learned.reset(new (std::nothrow) LearnEntry[2 * LEARN_ENTRIES]);
        if (!learned) {
            output("Not enough memory to keep the learn tables, the table size stays\n");
            return;
        }
        std::copy_n(tt.learnTables[WHITE], LEARN_ENTRIES, learned.get());
        std::copy_n(tt.learnTables[BLACK], LEARN_ENTRIES, learned.get() + LEARN_ENTRIES);
    }
    if (allocateHashTables(bytes) != 0 && allocateHashTables(FALLBACK_HASH_BYTES) != 0) {
        // The search must not run without tables, and there is nothing smaller to try.
        std::fputs("Not enough memory!\n", stderr);
        std::exit(1);
    }
    if (learned) {
        std::copy_n(learned.get(), LEARN_ENTRIES, tt.learnTables[WHITE]);
        std::copy_n(learned.get() + LEARN_ENTRIES, LEARN_ENTRIES, tt.learnTables[BLACK]);
    }
}

namespace {

// Looked for as runCommandFile will look for it at each new game. A folder of
// that name (the empty name names the data folder itself) opens but cannot be read.
const char* personalityFileProblem(const char* fileName) {
    std::FILE* f = fileName[0] != '\0' ? openDataFile(fileName, "rt") : nullptr;
    if (f == nullptr) return "personality file not found";
    const bool readable = std::fgetc(f) != EOF || !std::ferror(f);
    std::fclose(f);
    return readable ? nullptr : "personality file unreadable";
}

}  // namespace

void registerPersonality(const char* fileName) {
    // A file that is not there would be named in every greeting and do nothing.
    if (const char* problem = personalityFileProblem(fileName)) {
        char text[600];
        std::snprintf(text, sizeof text, "Error (%s): %s\n", problem, fileName);
        output(text);
        return;
    }
    if (personalities.count >= MAX_PERSONALITIES) {
        char text[600];
        std::snprintf(text, sizeof text, "Too many personalities (at most %d), %s ignored\n",
                      MAX_PERSONALITIES, fileName);
        output(text);
        return;
    }
    output("found personality\n");
    std::snprintf(personalities.files[personalities.count], sizeof personalities.files[0], "%s", fileName);
    ++personalities.count;
}

int personalityCount() { return personalities.count; }

bool personalityRunning() { return runningPersonality; }

void startPersonality() {
    seedRandom(std::uint32_t(std::time(nullptr)));
    // The choice is drawn before resetParameters takes its four draws.
    const char* chosen = personalities.files[drawRandom() % personalities.count];
    resetParameters();
    runningPersonality = true;
    runCommandFile(chosen);
    runningPersonality = false;
    output(" Personality: ");
    output(chosen);
}

}  // namespace vantrel
