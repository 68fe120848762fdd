#include "engine/xboardoptions.h"

#include <cstdio>
#include <cstring>

#include "engine/commands.h"
#include "engine/searchsettings.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/strong/strongnet.h"
#include "search/threads.h"

namespace vantrel {

namespace {

// A reply quotes at most this much of the line.
constexpr int QUOTED_LINE = 400;

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void refuse(const char* reason, const Words& w) {
    char text[QUOTED_LINE + 128];
    std::snprintf(text, sizeof text, "Error (%s): %.*s\n", reason, QUOTED_LINE, w.line);
    output(text);
}

// Runs the setting's own command, as if the interface had sent it.
void runCommand(const char* format, const char* value) {
    char line[512];
    std::snprintf(line, sizeof line, format, value);
    executeCommand(line);
}

const char* setCheck(const char* value, int& flag, const char* on, const char* off) {
    if (!is(value, "0") && !is(value, "1")) return "a check option is 0 or 1";
    if (is(value, "1") != (flag != 0)) executeCommand(is(value, "1") ? on : off);
    return nullptr;
}

}  // namespace

void sendXboardOptionFeatures() {
    char line[160];
    const bool strong = gameState.strongStyle != 0;
    std::snprintf(line, sizeof line, "feature option=\"Style -combo %sclassic /// %sstrong\"\n", strong ? "" : "*",
                  strong ? "*" : "");
    output(line);
    // The values asked for, which the next search uses, whether or not one has run since.
    std::snprintf(line, sizeof line, "feature option=\"Hash -spin %d 1 %d\"\n", settingMemoryMb(), MAX_MEMORY_MB);
    output(line);
    std::snprintf(line, sizeof line, "feature option=\"Threads -spin %d 1 %d\"\n", settingThreads(), MAX_SEARCH_THREADS);
    output(line);
    std::snprintf(line, sizeof line, "feature option=\"Ponder -check %d\"\n", gameState.ponderEnabled ? 1 : 0);
    output(line);
    std::snprintf(line, sizeof line, "feature option=\"Learning -check %d\"\n", gameState.learningOn ? 1 : 0);
    output(line);
    // The file is not named back: the next start evaluates with the built-in net.
    output("feature option=\"EvalFile -file \"\n");
    const bool network = strong::networkRequest.chosen;
    std::snprintf(line, sizeof line, "feature option=\"Evaluation -combo %sclassic /// %snetwork\"\n",
                  network ? "" : "*", network ? "*" : "");
    output(line);
}

void xboardOptionCommand(const Words& w) {
    // "option NAME=VALUE": the name is the text before the first "=".
    const char* text = std::strstr(w.line, "option");
    text = text ? text + 6 : w.line;
    while (*text == ' ' || *text == '\t') ++text;
    const char* equals = std::strchr(text, '=');
    char name[64] = "", value[QUOTED_LINE] = "";
    if (equals && equals - text < int(sizeof name)) {
        std::snprintf(name, sizeof name, "%.*s", int(equals - text), text);
        std::snprintf(value, sizeof value, "%s", equals + 1);
        // Trailing blanks a line end may leave.
        for (std::size_t n = std::strlen(value); n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t');) value[--n] = '\0';
    }
    const char* error = nullptr;
    if (is(name, "Style")) {
        if (is(value, "classic") || is(value, "strong")) runCommand("style %s", value);
        else error = "Style is classic or strong";
    } else if (is(name, "Hash")) {
        error = askForMemory(value);
    } else if (is(name, "Threads")) {
        error = askForThreads(value);
    } else if (is(name, "Ponder")) {
        error = setCheck(value, gameState.ponderEnabled, "hard", "easy");
    } else if (is(name, "Learning")) {
        if (!is(value, "0") && !is(value, "1")) error = "a check option is 0 or 1";
        else if (is(value, "1") && !gameState.learningOn) executeCommand("learn");
        else if (is(value, "0")) gameState.learningOn = 0;
    } else if (is(name, "EvalFile")) {
        // The command answers for itself: an Error line with the file's fault.
        if (value[0]) runCommand("evalfile %s", value);
    } else if (is(name, "Evaluation")) {
        if (is(value, "classic") || is(value, "network")) runCommand("evaluation %s", value);
        else error = "Evaluation is classic or network";
    } else {
        error = "no such option";
    }
    if (error) refuse(error, w);
}

}  // namespace vantrel
