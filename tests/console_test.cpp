// The console spine: the input ring on its own, and the built engine driven
// through pipes, observed through its standard output, exit code and log.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/clock.h"
#include "board/random.h"
#include "board/types.h"
#include "engine/console.h"
#include "engine/inputring.h"
#include "engine/parameters.h"
#include "board/version.h"
#include "position/params.h"
#include "tests/rownames.h"
#include "search/searchcontrol.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

const std::string LOG_NAME = std::string("vt-") + VERSION_ID + ".txt";
const std::string LINE_TOO_LONG = "Error (line too long): ignored";
// Generous: the engine must not hang, and a loaded machine must not fail the test.
constexpr int EXIT_GUARD_MS = 5000;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------
// The ring on its own.

void putText(InputRing& ring, const std::string& text) {
    for (char c : text) ASSERT_TRUE(ring.putByte(c));
}

const std::string REFUSED = "<refused>", NOTHING = "<nothing>";

// The oldest line, or REFUSED or NOTHING in its place.
std::string takeText(InputRing& ring) {
    char line[InputRing::SIZE];
    switch (ring.takeLine(line)) {
    case InputRing::Taken::NOTHING: return NOTHING;
    case InputRing::Taken::TOO_LONG: return REFUSED;
    case InputRing::Taken::LINE: break;
    }
    return line;
}

TEST(InputRing, LineAcrossTheEndIsDeliveredWholeAndOnce) {
    InputRing ring;
    const std::string a(300, 'a'), b(100, 'b'), c(200, 'c');
    putText(ring, a + "\n" + b + "\n");
    EXPECT_EQ(takeText(ring), a);
    // b is still pending, so the ring cannot start over; c runs past its end.
    putText(ring, c + "\n");
    EXPECT_EQ(ring.pending(), 2);
    EXPECT_EQ(takeText(ring), b);
    EXPECT_EQ(takeText(ring), c);
    EXPECT_EQ(ring.pending(), 0);
    EXPECT_EQ(takeText(ring), NOTHING);
}

struct LineEndCase {
    std::string sent;
    std::string delivered;
};

class InputRingLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(InputRingLineEnds, ArrivesAsTheInterpreterExpects) {
    InputRing ring;
    putText(ring, GetParam().sent);
    ASSERT_EQ(ring.pending(), 1);
    EXPECT_EQ(takeText(ring), GetParam().delivered);
    EXPECT_EQ(ring.pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputRingLineEnds,
                         ::testing::Values(LineEndCase{"\n", ""},
                                           LineEndCase{"abc\r\n", "abc"},
                                           LineEndCase{"a\rb\n", "a\rb"},
                                           LineEndCase{"\r\r\n", "\r"},
                                           LineEndCase{std::string("a\0b\n", 4), "ab"},
                                           LineEndCase{std::string(511, 'x') + "\r\n",
                                                       std::string(511, 'x')}),
                         [](const auto& row) { return vantrel::rowName(vantrel::spelledLineEnds(row.param.sent), row.index); });

TEST(InputRing, EndOfInputFinishesACutLine) {
    InputRing ring;
    putText(ring, "xboard\nquit");
    EXPECT_EQ(ring.pending(), 1);
    ASSERT_TRUE(ring.endOfInput());
    EXPECT_EQ(takeText(ring), "xboard");
    EXPECT_EQ(takeText(ring), "quit");
    ASSERT_TRUE(ring.endOfInput());  // nothing cut off: no empty line appears
    EXPECT_EQ(ring.pending(), 0);
}

// Far more text than the ring holds, fed by a second thread as the reader
// does, with over-long lines among the ordinary ones: every line arrives once,
// whole, in order, and each refused one in its place.
TEST(InputRing, ReaderWaitsForRoomAndRefusesOnlyTheOverlongLines) {
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
        int length = (i * 37) % 300;
        if (i % 50 == 7) length = 511;   // the longest line that fits
        if (i % 50 == 21) length = 512;  // one too many
        if (i % 50 == 33) length = 1500;
        std::string line = std::to_string(i) + ":";
        line.resize(std::size_t(std::max<int>(length, int(line.size()))), char('a' + i % 26));
        lines.push_back(line);
    }
    InputRing ring;
    std::thread feeder([&] {
        for (const std::string& line : lines)
            for (char c : line + "\n") ring.putByte(c);
    });
    std::vector<std::string> expected, received;
    for (const std::string& line : lines)
        expected.push_back(line.size() > std::size_t(InputRing::MAX_LINE_LENGTH) ? REFUSED : line);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received.size() < lines.size() && std::chrono::steady_clock::now() < deadline)
        if (ring.waitForLine(50)) received.push_back(takeText(ring));
    ring.requestStop();  // lets the feeder go if lines were lost
    feeder.join();
    EXPECT_EQ(received, expected);
}

TEST(InputRing, StopReleasesAReaderWaitingForRoom) {
    InputRing ring;
    putText(ring, std::string(300, 'a') + "\n" + std::string(210, 'b') + "\n");  // 512 bytes: full
    bool stored = true;
    std::thread feeder([&] { stored = ring.putByte('c'); });
    std::this_thread::sleep_for(50ms);
    ring.requestStop();
    feeder.join();
    EXPECT_FALSE(stored);
    EXPECT_EQ(ring.pending(), -1);
}

// Players think while the engine sleeps, so the clock must run on without
// processor time being spent.
TEST(Clock, CountsWholeMillisecondsOfWallTime) {
    double start = nowMilliseconds();
    std::this_thread::sleep_for(120ms);
    double elapsed = nowMilliseconds() - start;
    EXPECT_GE(elapsed, 120.0);
    EXPECT_EQ(start, double(std::int64_t(start)));
}

// ---------------------------------------------------------------------------
// Start values and draws of the tunable numbers.

struct DrawCase {
    std::uint32_t seed;
    int nullreduct, nkfactor, bcfactor, defactor;
};

class ResetParameters : public ::testing::TestWithParam<DrawCase> {};

TEST_P(ResetParameters, RestoresStartValuesAndDrawsInOrder) {
    searchParams = SearchParams{9, 9, 9, 9, 9, 9};
    for (auto& v : evalParams.pieceValues) v = 7;
    seedRandom(GetParam().seed);
    resetParameters();
    EXPECT_EQ(searchParams.fullWidthPlies, 3);
    EXPECT_EQ(searchParams.sd, 0);
    EXPECT_EQ(searchParams.checkext, 3);
    EXPECT_EQ(searchParams.capext, 2);
    EXPECT_EQ(searchParams.forceext, 2);
    EXPECT_EQ(searchParams.nullreduct, GetParam().nullreduct);
    EXPECT_EQ(evalParams.nkfactor, GetParam().nkfactor);
    EXPECT_EQ(evalParams.bcfactor, GetParam().bcfactor);
    EXPECT_EQ(evalParams.defactor, GetParam().defactor);
    const std::int32_t values[] = {100, 200, 192, 195, 390};
    for (PieceType t = PAWN; t <= QUEEN; ++t) EXPECT_EQ(evalParams.pieceValues[t], values[t - 1]);
    // Only pieceValues of real pieces are set; the king's stays as it was.
    EXPECT_EQ(evalParams.pieceValues[KING], 7);
}

// Draws 41, 18467, 6334, 26500 from seed 1; 21592, 7315, 32333, 19659 from seed 1000002.
INSTANTIATE_TEST_SUITE_P(Seeds, ResetParameters,
                         ::testing::Values(DrawCase{1, 3, 12, 9, 2}, DrawCase{1000002, 2, 10, 3, 1}),
                         [](const auto& row) { return vantrel::rowName("seed " + std::to_string(row.param.seed), row.index); });

// ---------------------------------------------------------------------------
// The engine process.

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-console-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

enum class OutputEnd { PIPE, NO_READER, FULL_DEVICE, DISCARDED };

class Engine {
public:
    Engine(const ScratchFolder& folder, OutputEnd outputEnd = OutputEnd::PIPE,
           const std::vector<std::string>& args = {}) {
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
        if (outputEnd == OutputEnd::NO_READER) ::close(out[0]);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Ignored signals survive exec; the engine must set up its own.
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            if (::chdir(folder.path.c_str()) != 0) ::_exit(126);
            ::setenv("HOME", folder.path.c_str(), 1);
            ::setenv("DB_DIRECTORY", folder.path.c_str(), 1);
            int stdoutFd = outputEnd == OutputEnd::FULL_DEVICE ? ::open("/dev/full", O_WRONLY)
                           : outputEnd == OutputEnd::DISCARDED ? ::open("/dev/null", O_WRONLY)
                                                               : out[1];
            int stderrFd = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in[0], 0);
            ::dup2(stdoutFd, 1);
            ::dup2(stderrFd, 2);
            std::vector<char*> argv{const_cast<char*>("vantrel")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(VANTREL_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = outputEnd == OutputEnd::NO_READER ? -1 : out[0];
    }
    ~Engine() {
        closeInput();
        if (output_ >= 0) ::close(output_);
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void send(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(input_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += std::size_t(n);
        }
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Reads standard output until it contains text; false if it never comes.
    bool waitForOutput(const std::string& text, int timeoutMs = EXIT_GUARD_MS) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out_.find(text) == std::string::npos) {
            if (eof_ || std::chrono::steady_clock::now() >= deadline) return false;
            readSome(50);
        }
        return true;
    }
    // The exit code, or -1 if the process is still running after timeoutMs.
    int waitForExit(int timeoutMs = EXIT_GUARD_MS) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (running()) {
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            if (!readSome(10)) std::this_thread::sleep_for(10ms);
        }
        while (readSome(50)) {
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    void interrupt() { ::kill(pid_, SIGINT); }
    bool running() {
        if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    // User plus system time of the process, in clock ticks.
    long cpuTicks() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string skip;
        for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
        long user = 0, system = 0;
        fields >> user >> system;
        return user + system;
    }
    const std::string& stdoutText() const { return out_; }

private:
    bool readSome(int timeoutMs) {
        if (output_ < 0 || eof_) return false;
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        out_.append(buffer, std::size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    int status_ = 0;
    bool exited_ = false, eof_ = false;
    std::string out_;
};

const std::string BANNER_END = "help lists the commands.\n\n";
// Start-up ends with the table report, one text of two lines.
const std::string STARTUP_END = "Created 16777216 byte transposition table and 4194304 byte learn table.\n\n";

// Input lines as the log records them, with the refusal notes among them.
std::vector<std::string> loggedInput(const std::string& log) {
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(log))
        if (line.rfind("< ", 0) == 0 || line == "> " + LINE_TOO_LONG) lines.push_back(line);
    return lines;
}

TEST(EngineConsole, BannerAndLogOfOutputAndInput) {
    ScratchFolder folder;
    {
        Engine engine(folder);
        ASSERT_TRUE(engine.waitForOutput(BANNER_END));
        engine.send("quit\n");
        ASSERT_EQ(engine.waitForExit(), 0);

        const std::vector<std::string> out = splitLines(engine.stdoutText());
        ASSERT_GE(out.size(), 16u);
        EXPECT_EQ(out[0], "");
        EXPECT_EQ(out[1], "");
        for (int i = 2; i < 10; ++i) EXPECT_NE(out[i], "") << "picture line " << i;
        EXPECT_EQ(out[10], "");
        EXPECT_EQ(out[11], std::string("Vantrel ") + VERSION_ID);
        EXPECT_EQ(out[12], "by the Vantrel developers");
        EXPECT_EQ(out[13], "https://vantrel.example.org");
        EXPECT_EQ(out[14], "An interface sends xboard (or uci) first; variant crazyhouse starts a game; help lists the commands.");
        EXPECT_EQ(out[15], "");

        // Each output line once with "> ", though some were sent in parts or
        // several in one text, and then the input line.
        std::string expectedLog;
        for (std::size_t i = 0; i < 16; ++i) expectedLog += "> " + out[i] + "\n";
        expectedLog += "> " + STARTUP_END.substr(0, STARTUP_END.size() - 1) + "> \n< quit\n";
        EXPECT_EQ(folder.read(LOG_NAME), expectedLog);
    }
}

// A reply that begins with a line end, one sent in three parts, and an open
// line ("It is not your move" has no line end) that input interrupts: every
// output line of the log has its "> ", and every input line is a line of its own.
TEST(EngineConsole, EveryLoggedOutputLineBeginsWithItsMarkOnce) {
    ScratchFolder folder;
    Engine engine(folder);
    ASSERT_TRUE(engine.waitForOutput(BANNER_END));
    engine.send("tellics hello world\nxboard\nvariant crazyhouse\nwhite\ne2e4\ne7e5\n");
    ASSERT_TRUE(engine.waitForOutput("It is not your move"));
    engine.send("quit\n");
    ASSERT_EQ(engine.waitForExit(), 0);
    const std::string log = folder.read(LOG_NAME);
    EXPECT_NE(log.find("< tellics hello world\n> \n> tellics hello\n"), std::string::npos) << log;
    EXPECT_NE(log.find("> tellics kibitz Hello from Vantrel " + std::string(VERSION_ID) + " \n"), std::string::npos);
    EXPECT_NE(log.find("> It is not your move"), std::string::npos) << log;
    for (const std::string& line : splitLines(log)) {
        EXPECT_TRUE(line.rfind("> ", 0) == 0 || line.rfind("< ", 0) == 0) << line;
        for (const char* input : {"< e7e5", "< quit"}) {
            if (line.find(input) != std::string::npos) {
                EXPECT_EQ(line, input);
            }
        }
    }
}

// Days of play on a server: the log starts afresh past its limit, whole lines only.
TEST(EngineConsole, TheLogStaysBounded) {
    ScratchFolder folder;
    Engine engine(folder, OutputEnd::DISCARDED);  // so that nothing waits for a reader
    // Short lines with long replies fill the log fast.
    std::string burst;
    for (int i = 0; i < 1000; ++i) burst += "ptell help\n";
    for (long long logged = 0; logged < LOG_LIMIT_BYTES + (1 << 20); logged += 1000 * 200) engine.send(burst);
    engine.send("tellics last\nquit\n");
    ASSERT_EQ(engine.waitForExit(60000), 0);
    const std::string log = folder.read(LOG_NAME);
    EXPECT_LE((long long)log.size(), LOG_LIMIT_BYTES + 4096);
    EXPECT_EQ(log.rfind("# log started afresh after ", 0), 0u) << log.substr(0, 80);
    EXPECT_NE(log.find("> \n> tellics last\n< quit\n"), std::string::npos);
    for (const std::string& line : splitLines(log))
        EXPECT_TRUE(line.rfind("> ", 0) == 0 || line.rfind("< ", 0) == 0 || line.rfind("# ", 0) == 0) << line;
}

TEST(EngineConsole, LinesWrittenAtOnceArriveWholeAndInOrder) {
    ScratchFolder folder;
    std::vector<std::string> expected;
    std::string text;
    for (int i = 0; i < 200; ++i) {
        std::string line = "zz-line-" + std::to_string(i) + " " + std::string(std::size_t(i % 60), '=');
        text += line + "\n";
        expected.push_back("< " + line);
    }
    text += "quit\n";
    expected.push_back("< quit");
    ASSERT_GT(text.size(), 4 * std::size_t(InputRing::SIZE));
    {
        Engine engine(folder);
        engine.send(text);
        ASSERT_EQ(engine.waitForExit(), 0);
    }
    EXPECT_EQ(loggedInput(folder.read(LOG_NAME)), expected);
}

struct LongLineCase {
    std::size_t length;
    bool refused;
    std::string lineEnd;
};

class EngineLongLine : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(EngineLongLine, IsRefusedWholeWithoutDisturbingItsNeighbours) {
    const LongLineCase& c = GetParam();
    const std::string longLine(c.length, 'x');
    ScratchFolder folder;
    {
        Engine engine(folder);
        engine.send("before" + c.lineEnd + longLine + c.lineEnd + "after" + c.lineEnd + "quit" + c.lineEnd);
        ASSERT_EQ(engine.waitForExit(), 0);
        EXPECT_EQ(engine.stdoutText().find(LINE_TOO_LONG) != std::string::npos, c.refused);
    }
    const std::string middle = c.refused ? "> " + LINE_TOO_LONG : "< " + longLine;
    EXPECT_EQ(loggedInput(folder.read(LOG_NAME)),
              (std::vector<std::string>{"< before", middle, "< after", "< quit"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, EngineLongLine,
                         ::testing::Values(LongLineCase{511, false, "\n"},
                                           LongLineCase{511, false, "\r\n"},
                                           LongLineCase{512, true, "\n"},
                                           LongLineCase{3000, true, "\r\n"}),
                         [](const auto& row) { return vantrel::rowName(std::to_string(row.param.length) + vantrel::spelledLineEnds(row.param.lineEnd), row.index); });

struct QuitCase {
    std::string text;
    bool closeInput;
};

class EngineQuit : public ::testing::TestWithParam<QuitCase> {};

// The reader sits in its wait for input on a pipe, which no console event can
// interrupt; the engine must still end with code 0.
TEST_P(EngineQuit, EndsWithCodeZeroWhileInputIsAPipe) {
    ScratchFolder folder;
    Engine engine(folder);
    ASSERT_TRUE(engine.waitForOutput(BANNER_END));
    std::this_thread::sleep_for(100ms);
    engine.send(GetParam().text);
    if (GetParam().closeInput) engine.closeInput();
    EXPECT_EQ(engine.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Words, EngineQuit,
                         ::testing::Values(QuitCase{"quit\n", false}, QuitCase{"exit\n", false},
                                           QuitCase{"  quit now\n", false},
                                           QuitCase{"quit", true}),
                         [](const auto& row) { return vantrel::rowName(vantrel::spelledLineEnds(row.param.text) + (row.param.closeInput ? " then end of input" : ""), row.index); });  // cut off by the end of input

// Nothing could stop the engine once its interface is gone: the end of
// input ends the session like "quit", after the lines received before it.
TEST(EngineConsole, EndOfInputEndsTheSessionAfterItsLastLines) {
    ScratchFolder folder;
    Engine engine(folder);
    ASSERT_TRUE(engine.waitForOutput(BANNER_END));
    engine.send("zz-before-the-end\n");
    engine.closeInput();
    EXPECT_EQ(engine.waitForExit(), 0);
    EXPECT_TRUE(engine.waitForOutput("Illegal move: zz-before-the-end\n"));
}

// An interface that forwards the user's interrupt key must not kill the engine.
TEST(EngineConsole, InterruptSignalIsIgnored) {
    ScratchFolder folder;
    Engine engine(folder);
    ASSERT_TRUE(engine.waitForOutput(BANNER_END));
    std::this_thread::sleep_for(300ms);  // the banner goes out before the signal is set up
    engine.interrupt();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(engine.running());
    engine.send("quit\n");
    EXPECT_EQ(engine.waitForExit(), 0);
}

class EngineOutputFailure : public ::testing::TestWithParam<std::pair<OutputEnd, const char*>> {};

TEST_P(EngineOutputFailure, EndsWithCodeOneAndTheSystemMessage) {
    ScratchFolder folder;
    {
        Engine engine(folder, GetParam().first);
        EXPECT_EQ(engine.waitForExit(), 1);
    }
    EXPECT_EQ(folder.read("stderr.txt"), std::string("output(): ") + GetParam().second + "\n");
}

INSTANTIATE_TEST_SUITE_P(Ends, EngineOutputFailure,
                         ::testing::Values(std::make_pair(OutputEnd::NO_READER, std::strerror(EPIPE)),
                                           std::make_pair(OutputEnd::FULL_DEVICE, std::strerror(ENOSPC))),
                         [](const auto& row) { return vantrel::rowName(std::string(row.param.first == OutputEnd::NO_READER ? "no reader" : "full device"), row.index); });

struct ArgumentCase {
    std::vector<std::string> args;
    bool quitsByItself;
    std::string message;  // sent when the groups have run, if any
};

class EngineArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(EngineArguments, GroupsRunAsCommands) {
    const ArgumentCase& c = GetParam();
    ScratchFolder folder;
    Engine engine(folder, OutputEnd::PIPE, c.args);
    if (c.quitsByItself) {
        EXPECT_EQ(engine.waitForExit(), 0);
        return;
    }
    ASSERT_TRUE(engine.waitForOutput(BANNER_END + STARTUP_END + c.message));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(engine.running());
    engine.send("quit\n");
    EXPECT_EQ(engine.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EngineArguments,
    ::testing::Values(ArgumentCase{{"-quit"}, true, ""},
                      ArgumentCase{{"xboard", "-exit", "now"}, true, ""},
                      ArgumentCase{{"-sd", "4", "-quit"}, true, ""},
                      ArgumentCase{{"quit"}, false, ""},        // not a group: no '-'
                      ArgumentCase{{"-sd", "quit"}, false, ""},  // the command "sd quit"
                      ArgumentCase{{"-quit", std::string(600, 'x')}, false,
                                   "Error (command-line group too long): ignored\n"}),
                         [](const auto& row) { return vantrel::rowName([&] { std::string a; for (const std::string& w : row.param.args) a += " " + w; return a; }(), row.index); });

}  // namespace
}  // namespace vantrel
