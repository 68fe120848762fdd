/*
 * Keeps one table of options that serves both directions: sendUciOptions prints a line from each
 * row, and setUciOption looks up the same row to call its setter. A setoption line is first split
 * into name and value, both stripped of outer blanks, and then matched without regard to case.
 * Each setter returns nullptr or a reason, which passes unchanged through setUciOption to the
 * console code that reports it. While a search runs, uciCommand holds setoption lines back, so the
 * setters run between searches.
 */
#include "engine/ucioptions.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/searchsettings.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/strong/strongnet.h"
#include "search/threads.h"

namespace vantrel {

namespace {

// Read through uciBughouse when a position command arrives, so a change leaves the board already
// set up as it was.
bool bughouse = false;
bool ponderOption = true;

// Option names and values are matched as UCI asks, without regard to case.
bool sameWords(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

const char* setVariant(const char* value) {
    if (sameWords(value, "crazyhouse")) bughouse = false;
    else if (sameWords(value, "bughouse")) bughouse = true;
    else return "UCI_Variant is crazyhouse or bughouse";
    return nullptr;
}

// applyLimits reads strongStyle at each search, so the new style also decides how a depth limit is
// counted.
const char* setStyle(const char* value) {
    if (sameWords(value, "classic")) gameState.strongStyle = 0;
    else if (sameWords(value, "strong")) gameState.strongStyle = 1;
    else return "Style is classic or strong";
    return nullptr;
}

const char* setPonder(const char* value) {
    if (sameWords(value, "true")) ponderOption = true;
    else if (sameWords(value, "false")) ponderOption = false;
    else return "Ponder is true or false";
    return nullptr;
}

// Only switching to the network can fail; unknown words are refused before chooseNetwork is called
// with true.
const char* setEvaluation(const char* value) {
    if (sameWords(value, "classic")) strong::chooseNetwork(false);
    else if (!sameWords(value, "network")) return "Evaluation is classic or network";
    else if (!strong::chooseNetwork(true)) return "no network loaded; EvalFile loads one";
    return nullptr;
}

const char* setEvalFile(const char* value) {
    // Static because the returned c_str must outlive the call; the next EvalFile may overwrite it.
    static std::string error;
    if (strong::loadNetworkFile(value, error)) return nullptr;
    return error.c_str();
}

const char* clearHash(const char*) {
    ageHashTables();
    return nullptr;
}

struct UciOption {
    const char* name;
    const char* declaration;  // what follows the name in the "option" line
    const char* (*set)(const char* value);
    bool button;
};

// The defaults here are only text for the interface: they must agree with the initial values above
// and with what startUci sets.
const UciOption OPTIONS[] = {
    {"UCI_Variant", "type combo default crazyhouse var crazyhouse var bughouse", setVariant, false},
    {"Hash", "type spin default 16 min 1 max 1048576", askForMemory, false},
    {"Threads", "type spin default 1 min 1 max 256", askForThreads, false},
    {"Ponder", "type check default true", setPonder, false},
    {"Style", "type combo default strong var classic var strong", setStyle, false},
    {"EvalFile", "type string default <empty>", setEvalFile, false},
    {"Evaluation", "type combo default network var classic var network", setEvaluation, false},
    {"Clear Hash", "type button", clearHash, true},
};

}  // namespace

bool uciBughouse() { return bughouse; }

void sendUciOptions() {
    for (const UciOption& o : OPTIONS) {
        char line[160];
        std::snprintf(line, sizeof line, "option name %s %s\n", o.name, o.declaration);
        output(line);
    }
}

const char* setUciOption(const char* args) {
    // "name" NAME... ["value" VALUE...]; a name may hold blanks ("Clear Hash").
    static char name[64], value[256];
    const char* p = args;
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, "name ", 5) != 0) return "setoption needs: name NAME [value VALUE]";
    p += 5;
    // In "name Hash value 64" the match starts at the blank after Hash, leaving "Hash" as the name
    // and "64" as the value.
    const char* valueAt = std::strstr(p, " value ");
    const char* nameEnd = valueAt ? valueAt : p + std::strlen(p);
    while (nameEnd > p && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) --nameEnd;
    while (*p == ' ' || *p == '\t') ++p;
    // With nothing but blanks for a name, p has stepped past nameEnd, hence <= and not ==.
    if (nameEnd <= p || nameEnd - p >= int(sizeof name)) return "no such option";
    std::snprintf(name, sizeof name, "%.*s", int(nameEnd - p), p);
    value[0] = '\0';
    if (valueAt) {
        const char* v = valueAt + 7;
        while (*v == ' ' || *v == '\t') ++v;
        std::size_t n = std::strlen(v);
        while (n > 0 && (v[n - 1] == ' ' || v[n - 1] == '\t')) --n;
        // An overlong value is refused, not cut, since a shortened path would name another file.
        if (n >= sizeof value) return "value too long";
        std::snprintf(value, sizeof value, "%.*s", int(n), v);
    }
    for (const UciOption& o : OPTIONS) {
        if (!sameWords(name, o.name)) continue;
        if (!o.button && value[0] == '\0') return "the option needs a value";
        return o.set(value);
    }
    return "no such option";
}

}  // namespace vantrel
