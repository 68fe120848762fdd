#include "tools/arena/engineprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vantrel::arena {

namespace {

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void sleepMilliseconds(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

}  // namespace

bool startEngine(EngineProcess& e, const std::string& command, const std::string& workdir,
                 std::string& error) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return error = std::strerror(errno), false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        close(in[0]), close(in[1]);
        return false;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }
    const std::string shellCommand = "exec " + command;
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::strerror(errno);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // The arena ignores SIGPIPE, and an ignored signal would survive exec.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!workdir.empty() && chdir(workdir.c_str()) != 0) {
            dprintf(2, "cannot enter %s: %s\n", workdir.c_str(), std::strerror(errno));
            _exit(127);
        }
        execl("/bin/sh", "sh", "-c", shellCommand.c_str(), (char*)nullptr);
        dprintf(2, "cannot run /bin/sh: %s\n", std::strerror(errno));
        _exit(127);
    }
    // Also from the parent, so that a kill of the group cannot race the child's own call.
    setpgid(pid, pid);
    close(in[0]), close(out[1]), close(err[1]);
    e = EngineProcess{};
    e.pid = pid;
    e.toEngine = in[1];
    // A stalled engine must not block the referee once its input pipe is full.
    fcntl(e.toEngine, F_SETFL, fcntl(e.toEngine, F_GETFL) | O_NONBLOCK);
    e.out.fd = out[0];
    e.out.closed = false;
    e.err.fd = err[0];
    e.err.closed = false;
    return true;
}

bool sendLine(EngineProcess& e, const std::string& line) {
    if (e.toEngine < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(e.toEngine, text.data() + done, text.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EPIPE: the engine is gone; EAGAIN: it has not read 64 KB of our lines.
            closeFd(e.toEngine);
            return false;
        }
    }
    return true;
}

void readLines(LineStream& s, std::vector<std::string>& lines) {
    if (s.closed) return;
    char buffer[4096];
    ssize_t n;
    do n = read(s.fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        if (!s.pending.empty() && !s.discarding) lines.push_back(s.pending);
        s.pending.clear();
        s.closed = true;
        closeFd(s.fd);
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n') {
            if (!s.pending.empty() && s.pending.back() == '\r') s.pending.pop_back();
            if (!s.discarding) lines.push_back(s.pending);
            s.pending.clear();
            s.discarding = false;
        } else if (!s.discarding) {
            s.pending.push_back(c);
            if (s.pending.size() >= MAX_ENGINE_LINE) {
                lines.push_back(s.pending);
                s.pending.clear();
                s.discarding = true;
            }
        }
    }
}

bool engineHasExited(EngineProcess& e) {
    if (e.pid < 0 || e.reaped) return true;
    siginfo_t info{};
    // WNOWAIT keeps the process unreaped, so its id, and with it the group id, stays ours.
    if (waitid(P_PID, id_t(e.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid == e.pid;
}

void stopEngine(EngineProcess& e, int graceMs) {
    if (e.pid >= 0 && !e.reaped) {
        for (int waited = 0; waited < graceMs && !engineHasExited(e); waited += 10) sleepMilliseconds(10);
        // Whatever the engine left behind in its group goes too.
        kill(-e.pid, SIGKILL);
        int status = 0;
        while (waitpid(e.pid, &status, 0) < 0 && errno == EINTR) {}
        e.exitStatus = status;
        e.reaped = true;
    }
    closeFd(e.toEngine);
    closeFd(e.out.fd);
    closeFd(e.err.fd);
    e.out.closed = e.err.closed = true;
}

}  // namespace vantrel::arena
