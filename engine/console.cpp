#include "engine/console.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/clock.h"
#include "board/types.h"
#include "board/version.h"
#include "engine/commands.h"
#include "engine/inputring.h"
#include "engine/uci.h"
#include "search/bughouseclock.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/searchcontrol.h"
#include "search/threads.h"

namespace vantrel {

namespace {

// How long the reader waits for a byte before it looks at the stop signal
// again: a blocked read cannot be woken on Linux, so it never blocks long.
constexpr int READER_WAKE_MS = 50;
// waitForInput sleeps this long between its time checks.
constexpr int WAIT_CHECK_MS = 5;
// Shutdown gives the reader this long to notice the stop signal.
constexpr int READER_EXIT_WAIT_MS = 1000;

std::FILE* logFile = nullptr;
int logAtLineStart = 1;
long long logBytes = 0;  // written since the log was last started

void logText(const char* text, std::size_t n) {
    std::fwrite(text, 1, n, logFile);
    logBytes += (long long)n;
}

// An engine that runs for days on a server must not fill its disk: past its
// limit the log starts afresh, at a line boundary, with a line that says so.
void restartLogIfFull() {
    if (logBytes < LOG_LIMIT_BYTES) return;
    std::fflush(logFile);
    if (ftruncate(fileno(logFile), 0) != 0) return;
    std::rewind(logFile);
    logBytes = 0;
    char note[96];
    const int n = std::snprintf(note, sizeof note, "# log started afresh after %lld bytes\n", LOG_LIMIT_BYTES);
    logText(note, std::size_t(n));
}
int pollCounter = 0;
bool readerStarted = false;
std::atomic<bool> readerFinished{false};
// Set by the reader once standard input has ended and its last line is queued.
std::atomic<bool> inputEnded{false};
bool endOfInputQuits = false;

// Never destroyed: the process may end (test modes, an output failure) while
// the reader thread still waits inside it.
// Holds a UCI line with a whole game; an xboard line is still refused past
// MAX_INPUT_LINE when it is taken.
ConsoleRing& inputQueue = *new ConsoleRing;
static_assert(ConsoleRing::MAX_LINE_LENGTH > MAX_INPUT_LINE);
// The interface's first line that is not blank chooses the protocol.
bool protocolChosen = false;

bool isBlankLine(const char* line) {
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

void chooseProtocol(const char* line) {
    if (protocolChosen || isBlankLine(line)) return;
    protocolChosen = true;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, "uci", 3) == 0 && (p[3] == '\0' || p[3] == ' ' || p[3] == '\t')) startUci();
}

void readStandardInput() {
    while (inputQueue.pending() != -1) {
        pollfd waiting{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&waiting, 1, READER_WAKE_MS);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        char byte;
        ssize_t got = ready > 0 ? ::read(STDIN_FILENO, &byte, 1) : -1;
        if (got == 1) {
            inputQueue.putByte(byte);
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of input, or an error that will not go away: reading on would
        // only spin, and no later "quit" could ever arrive.
        inputQueue.endOfInput();
        inputEnded.store(true);
        break;
    }
    readerFinished.store(true);
}

void startReaderOnce() {
    if (readerStarted) return;
    readerStarted = true;
    // Detached so that no exit path has to join it; shutdown waits for it by
    // the readerFinished flag. Created through pthreads so that a refusal
    // (no memory for its stack) is an error code, not an exception: without
    // a reader the engine can hear nothing, so it stops like a failed allocation.
    pthread_t reader;
    auto body = [](void*) -> void* {
        readStandardInput();
        return nullptr;
    };
    int error = pthread_create(&reader, nullptr, body, nullptr);
    if (error != 0) {
        std::fprintf(stderr, "Cannot start the input reader: %s\n", std::strerror(error));
        std::exit(1);
    }
    pthread_detach(reader);
}

void writeToStandardOutput(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t written = ::write(STDOUT_FILENO, text, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            std::perror("output()");
            std::exit(1);
        }
        // A pipe may take a long text in parts.
        text += written;
        left -= std::size_t(written);
    }
}

bool takePendingLines() {
    stopSearchIfTimeIsUp();
    if (gameState.analyzeMode && gameState.gameInProgress) reportAnalysis();
    startReaderOnce();
    bool handled = false;
    char line[ConsoleRing::SIZE];
    // A command may change anything a search reads: helper threads wait it out.
    const bool pause = inputQueue.pending() > 0;
    if (pause) pauseHelpers();
    while (inputQueue.pending() > 0) {
        ConsoleRing::Taken taken = inputQueue.takeLine(line);
        if (taken == ConsoleRing::Taken::NOTHING) break;
        handled = true;
        if (taken == ConsoleRing::Taken::LINE) chooseProtocol(line);
        if (taken == ConsoleRing::Taken::TOO_LONG || (!uciActive() && std::strlen(line) > MAX_INPUT_LINE)) {
            if (uciActive()) output("info string ");
            output(LINE_TOO_LONG_REPLY);
            continue;
        }
        if (logFile) {
            // An output line still open (a prompt, an analysis line ending in
            // a carriage return) is closed in the log, and its rest prefixed anew.
            if (!logAtLineStart) logText("\n", 1);
            logAtLineStart = 1;
            restartLogIfFull();
            logText("< ", 2);
            logText(line, std::strlen(line));
            logText("\n", 1);
        }
        executeCommand(line);
    }
    if (pause) resumeHelpers();
    // The interface is gone: nothing could ever stop a search or a wait.
    if (endOfInputQuits && inputEnded.load() && inputQueue.pending() == 0) shutdownAndExit();
    return handled;
}

void waitForReader() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READER_EXIT_WAIT_MS);
    while (!readerFinished.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_CHECK_MS));
}

}  // namespace

void openLog() { logFile = std::fopen("vt-" VANTREL_VERSION_ID ".txt", "w"); }

void output(const char* text) {
    writeToStandardOutput(text);
    if (!logFile) return;
    // Every output line begins with "> " exactly once, however the text is
    // cut into parts and however many lines one part holds.
    for (const char* p = text; *p != '\0';) {
        if (logAtLineStart) {
            restartLogIfFull();
            logText("> ", 2);
            logAtLineStart = 0;
        }
        const char* end = std::strchr(p, '\n');
        const std::size_t n = end ? std::size_t(end - p) + 1 : std::strlen(p);
        logText(p, n);
        if (end) logAtLineStart = 1;
        p += n;
    }
    std::fflush(logFile);
}

bool pollInput() { return takePendingLines(); }

void waitForInput() {
    while (!takePendingLines()) inputQueue.waitForLine(WAIT_CHECK_MS);
}

void pollInputDuringSearch() {
    if (searchControl.nodeLimit != 0) stopSearchAtNodeLimit();
    if (pollCounter++ < POLL_INTERVAL - 1) return;
    pollInputNow();
}

void pollInputNow() {
    takePendingLines();
    pollCounter = 0;
}

void quitAtEndOfInput() { endOfInputQuits = true; }

void pauseForInput(int ms) { inputQueue.waitForLine(ms); }

void shutdownAndExit() {
    joinSearchThreads();
    if (gameState.learningOn) saveLearnFile();
    inputQueue.requestStop();
    if (readerStarted) waitForReader();
    std::exit(0);
}

}  // namespace vantrel
