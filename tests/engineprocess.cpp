/*
 * Runs the engine as a child on three pipes: commands go into its standard input, and both output
 * streams are gathered in growing buffers. The waiting methods fetch output through readSome,
 * which empties both streams so that neither can fill up and block the engine. A mark in the
 * standard output text separates what a test has already taken from what is new; waitFor searches
 * behind it, takeUntil moves it. exchange builds on these by sending a word whose answer shows
 * that the reply before it is complete. The exit status is collected once and remembered.
 */
#include "tests/engineprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vantrel {

namespace {

std::string makeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A steady clock keeps the deadlines right when the system time is changed.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

EngineFolders::EngineFolders() : work(makeTempFolder()), home(makeTempFolder()), db(makeTempFolder()) {}

EngineFolders::~EngineFolders() {
    // With an error_code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    for (const std::string& f : {work, home, db}) std::filesystem::remove_all(f, ignored);
}

void EngineFolders::writeFile(const std::string& folder, const std::string& name, const std::string& content) {
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
}

EngineProcess::EngineProcess(const EngineFolders& folders) { start(folders, Options{}); }

EngineProcess::EngineProcess(const EngineFolders& folders, const Options& options) { start(folders, options); }

void EngineProcess::start(const EngineFolders& folders, const Options& options) {
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the original ends out of the engine, while the copies dup2 makes on 0, 1
    // and 2 stay open. An engine holding the write end of its own input would never see that input
    // end.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argStrings{VANTREL_BINARY};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in argStrings, which must not grow or go away before
    // execv.
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        // _exit leaves without running the test program's exit handlers or flushing its copied
        // stdio buffers a second time.
        if (chdir(folders.work.c_str()) != 0) _exit(127);
        if (options.addressSpaceLimit > 0) {
            // Set after the fork, so the limit binds the engine and not the test program.
            const rlimit limit{rlim_t(options.addressSpaceLimit), rlim_t(options.addressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.setHome) setenv("HOME", folders.home.c_str(), 1);
        else unsetenv("HOME");
        const std::string& db = options.dbDirectory.empty() ? folders.db : options.dbDirectory;
        if (options.setDbDirectory) setenv("DB_DIRECTORY", db.c_str(), 1);
        else unsetenv("DB_DIRECTORY");
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent gives up the child's ends. While it held a write end of the output pipes, reading
    // would never reach end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    in_ = inPipe[1];
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    // A test that stops reading must not leave the engine blocked, nor die of SIGPIPE itself.
    signal(SIGPIPE, SIG_IGN);
    // Replies are counted from the end of the start-up text; what the
    // configuration file and the command line cause comes with the first exchange.
    if (waitFor(TABLE_CREATION_LINE)) mark_ = out_.find(TABLE_CREATION_LINE) + std::string(TABLE_CREATION_LINE).size();
}

// running() has already collected a child that ended by itself; otherwise the blocking waitpid
// after SIGKILL leaves no zombie.
EngineProcess::~EngineProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, outFd_, errFd_})
        if (fd >= 0) close(fd);
}

// Partial writes are continued and interrupted ones repeated. Any other error, such as a broken
// pipe after the engine has ended, drops the rest silently, so a test notices it only by the
// missing output.
void EngineProcess::send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

void EngineProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

// False means a timeout, a poll error or both streams closed without new data. True does not
// promise data: one stream may just have ended while the other is open.
bool EngineProcess::readSome(int timeoutMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return false;
    bool any = false;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        // When the writer is gone poll may report only POLLHUP, and the read is still needed to
        // see the end of file. A closed stream has descriptor -1, which poll skips.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? out_ : err_).append(buffer, std::size_t(n));
            any = true;
        } else if (n == 0) {
            close(fds[i].fd);
            (i == 0 ? outFd_ : errFd_) = -1;
        }
    }
    return any || outFd_ >= 0 || errFd_ >= 0;
}

// Text already buffered is found without reading. Each round searches again from the mark, so a
// match split over two reads is not missed. The mark stays where it is.
bool EngineProcess::waitFor(const std::string& text, int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    while (out_.find(text, mark_) == std::string::npos) {
        const long long left = deadline - nowMs();
        if (left <= 0 || outFd_ < 0) return false;
        readSome(int(left));
    }
    return true;
}

std::string EngineProcess::takeUntil(const std::string& text, int timeoutMs) {
    const std::size_t from = mark_;
    // On a timeout the mark does not move, so the same output is still there for the next call.
    if (!waitFor(text, timeoutMs)) return "<timeout>" + out_.substr(from);
    mark_ = out_.find(text, from) + text.size();
    return out_.substr(from, mark_ - from);
}

std::string EngineProcess::exchange(const std::string& text) {
    // The number makes each word new, and the line end in the search text keeps vtsync1 from
    // matching vtsync10.
    const std::string word = "vtsync" + std::to_string(++barrier_);
    // Protocol 1 answers "Illegal move: WORD"; after a handshake the word may
    // get an Error line instead. Either ends with the word.
    const std::string end = ": " + word + "\n";
    send(text + word + "\n");
    std::string got = takeUntil(end);
    if (got.rfind("<timeout>", 0) == 0) return got;
    // The reply may follow a line left open ("It is not your move").
    const std::string illegal = "Illegal move: " + word + "\n";
    // Finds where the answer to the word begins. For "pong 1\nIllegal move: vtsync1\n", 29
    // characters, the last 22 are the answer, so 7 are kept. Otherwise the search for "Error ("
    // runs backwards from the end, so an earlier Error line caused by text itself stays in the
    // result.
    const std::size_t at = got.size() >= illegal.size() && got.compare(got.size() - illegal.size(), illegal.size(), illegal) == 0
                               ? got.size() - illegal.size()
                               : got.rfind("Error (", got.size() - end.size());
    got.resize(at == std::string::npos ? 0 : at);
    return got;
}

std::string EngineProcess::afterStartup() const {
    const std::size_t at = out_.find(TABLE_CREATION_LINE);
    return at == std::string::npos ? std::string() : out_.substr(at + std::string(TABLE_CREATION_LINE).size());
}

// A child can be collected only once, so its status is stored here. Death by a signal becomes 128
// plus its number, for example 137 for SIGKILL.
bool EngineProcess::running() {
    if (exited_ || pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Output is read while waiting, since an engine blocked on a full pipe could not end.
int EngineProcess::waitForExit(int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    while (running()) {
        if (nowMs() >= deadline) return -1;
        if (!readSome(10)) usleep(1000);
    }
    // The process may end with output still in the pipes; this collects it until both streams
    // close or 100 ms pass without any.
    while (outFd_ >= 0 || errFd_ >= 0)
        if (!readSome(100)) break;
    return exitCode_;
}

int EngineProcess::quit() {
    send("quit\n");
    return waitForExit();
}

}  // namespace vantrel
