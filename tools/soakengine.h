// An engine child process as an interface runs it, for the soak driver:
// lines in through a write queue that never blocks the driver, lines out
// split as they arrive, standard error kept in a file of the engine's own
// working folder. The driver polls all its engines at once, so neither side
// can stall the other on a full pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel {

class SoakEngine {
public:
    SoakEngine(std::string name, const std::string& binary, const std::string& folder)
        : name_(std::move(name)), folder_(folder) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::signal(SIGPIPE, SIG_DFL);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            // No configuration or personality file of the user's may join in.
            ::setenv("HOME", folder.c_str(), 1);
            ::setenv("DB_DIRECTORY", folder.c_str(), 1);
            const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err, 2);
            ::execl(binary.c_str(), "vantrel", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
        ::fcntl(in_, F_SETFL, O_NONBLOCK);
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    ~SoakEngine() { kill(); }
    SoakEngine(const SoakEngine&) = delete;
    SoakEngine& operator=(const SoakEngine&) = delete;

    const std::string& name() const { return name_; }
    const std::string& folder() const { return folder_; }

    // Queued; written as the engine takes it.
    void send(const std::string& text) { pendingInput_ += text; }
    bool inputPending() const { return !pendingInput_.empty() && in_ >= 0; }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

    // The descriptors and events poll should watch.
    void addPollEntries(std::vector<pollfd>& fds) const {
        fds.push_back({out_, short(out_ >= 0 ? POLLIN : 0), 0});
        fds.push_back({in_, short(inputPending() ? POLLOUT : 0), 0});
    }
    // After poll: moves bytes both ways; complete lines are then in lines().
    void serve(const pollfd& outEntry, const pollfd& inEntry) {
        if (out_ >= 0 && (outEntry.revents & (POLLIN | POLLHUP | POLLERR))) readOutput();
        if (in_ >= 0 && (inEntry.revents & (POLLOUT | POLLERR | POLLHUP))) writeInput();
    }
    // Complete output lines not yet taken, oldest first.
    bool takeLine(std::string& line) {
        if (lines_.empty()) return false;
        line = std::move(lines_.front());
        lines_.pop_front();
        return true;
    }
    bool outputEnded() const { return out_ < 0; }
    bool inputBroken() const { return inputBroken_; }

    bool running() {
        if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    // Exit code, or 128 + signal; -1 while running.
    int exitStatus() {
        if (running()) return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    void kill() {
        closeInput();
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        if (pid_ > 0 && running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            exited_ = true;
        }
    }
    std::string stderrText() const {
        std::ifstream in(folder_ + "/stderr.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void readOutput() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n > 0) {
                partial_.append(buffer, std::size_t(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            ::close(out_);  // end of output: the engine is gone or closed it
            out_ = -1;
            break;
        }
        std::size_t start = 0;
        for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
            lines_.push_back(partial_.substr(start, end - start));
        partial_.erase(0, start);
    }
    void writeInput() {
        while (!pendingInput_.empty()) {
            const ssize_t n = ::write(in_, pendingInput_.data(), pendingInput_.size());
            if (n > 0) {
                pendingInput_.erase(0, std::size_t(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            inputBroken_ = true;  // the engine no longer reads
            pendingInput_.clear();
            closeInput();
            return;
        }
    }

    std::string name_, folder_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int status_ = 0;
    bool exited_ = false, inputBroken_ = false;
    std::string pendingInput_, partial_;
    std::deque<std::string> lines_;
};

}  // namespace vantrel
