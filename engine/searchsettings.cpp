/*
 * Turns the text of a thread or table-size request into a checked number and parks it in one of
 * two pending values, which applySearchSettings later takes and clears. A second request before
 * that simply overwrites the first. Zero can mark an empty slot because both accepted ranges start
 * at 1. A bad number is reported when it is asked for, a failed change only when it is carried
 * out.
 */
#include "engine/searchsettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/threads.h"

namespace vantrel {

namespace {

// A line longer than this is cut in the reply.
constexpr int MAX_INPUT_TEXT = 600;

// Asked for and not yet carried out; 0 when nothing is pending.
int pendingThreads = 0;
int pendingMemoryMb = 0;

// A whole decimal number from lo to hi and nothing else.
bool readWholeNumber(const char* text, long lo, long hi, long& value) {
    // strtol alone would accept leading blanks and a sign; this also turns away empty text.
    if (text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // errno catches a number too large for long, and *end catches a tail, as in "4x".
    if (errno != 0 || *end != '\0' || n < lo || n > hi) return false;
    value = n;
    return true;
}

void refuse(const char* reason, const Words& w) {
    char text[MAX_INPUT_TEXT + 128];
    // The precision cuts the line, not the buffer, so the closing newline still fits.
    std::snprintf(text, sizeof text, "Error (%s): %.*s\n", reason, MAX_INPUT_TEXT, w.line);
    output(text);
}

// A UCI interface reads an error only as an "info string".
const char* errorPrefix() { return interfaceOptions.uci ? "info string " : ""; }

}  // namespace

const char* askForThreads(const char* text) {
    // The reason lives in this static buffer, so the next refused count overwrites it.
    static char reason[80];
    long n = 0;
    if (!readWholeNumber(text, 1, MAX_SEARCH_THREADS, n)) {
        std::snprintf(reason, sizeof reason, "the thread count is a whole number from 1 to %d", MAX_SEARCH_THREADS);
        return reason;
    }
    pendingThreads = int(n);
    return nullptr;
}

const char* askForMemory(const char* text) {
    static char reason[80];
    long n = 0;
    if (!readWholeNumber(text, 1, MAX_MEMORY_MB, n)) {
        std::snprintf(reason, sizeof reason, "the table size is a whole number of megabytes from 1 to %d",
                      MAX_MEMORY_MB);
        return reason;
    }
    // Below the smallest table the smallest table it is.
    pendingMemoryMb = int(std::max<long>(n, long(MIN_HASH_BYTES >> 20)));
    return nullptr;
}

void commandCores(const Words& w) {
    if (const char* reason = askForThreads(w.w2())) refuse(reason, w);
}

void commandMemory(const Words& w) {
    if (const char* reason = askForMemory(w.w2())) refuse(reason, w);
}

int settingThreads() { return pendingThreads != 0 ? pendingThreads : searchThreads(); }

int settingMemoryMb() {
    // The shift applies to the whole product, giving bytes rounded down to megabytes.
    return pendingMemoryMb != 0 ? pendingMemoryMb : int(tt.hashEntries * 2 * sizeof(HashEntry) >> 20);
}

void applySearchSettings() {
    if (pendingThreads != 0) {
        const int wanted = pendingThreads;
        // Cleared before the attempt, so a failure is reported once and not retried on every pass
        // of the main loop.
        pendingThreads = 0;
        if (wanted != searchThreads() && !setSearchThreads(wanted)) {
            char text[120];
            std::snprintf(text, sizeof text, "%sError (cannot start %d search threads): searching with %d\n",
                          errorPrefix(), wanted, searchThreads());
            output(text);
        }
    }
    if (pendingMemoryMb != 0) {
        // Widened before the shift: the largest request, 1 << 20 MB, is 2^40 bytes and would
        // overflow an int.
        const std::uint64_t bytes = std::uint64_t(pendingMemoryMb) << 20;
        const int wanted = pendingMemoryMb;
        pendingMemoryMb = 0;
        if (resizeHashTables(bytes) != 0) {
            char text[160];
            std::snprintf(text, sizeof text, "%sError (not enough memory for a %d MB table): the table stays at %llu MB\n",
                          errorPrefix(), wanted, (unsigned long long)(tt.hashEntries * 2 * sizeof(HashEntry) >> 20));
            output(text);
        }
    }
}

}  // namespace vantrel
