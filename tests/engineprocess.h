// Drives the built engine as an interface would: a child process on pipes,
// in a fresh working directory with HOME and DB_DIRECTORY pointing at
// fresh folders, so the configuration file and data files are the test's own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel {

// Three fresh folders, removed again with everything in them.
struct EngineFolders {
    EngineFolders();
    ~EngineFolders();
    EngineFolders(const EngineFolders&) = delete;
    EngineFolders& operator=(const EngineFolders&) = delete;

    std::string work, home, db;
    // Writes content to folder/name.
    static void writeFile(const std::string& folder, const std::string& name, const std::string& content);
};

inline constexpr const char* CONFIG_FILE_NAME = "vt-3k.Tarl200604b.Quick2rdP8.ini";
inline constexpr const char* TABLE_CREATION_LINE =
    "Created 16777216 byte transposition table and 4194304 byte learn table.\n\n";

class EngineProcess {
public:
    struct Options {
        std::vector<std::string> args;
        bool setHome = true;
        bool setDbDirectory = true;
        std::string dbDirectory;  // replaces the fresh folder when not empty
        long long addressSpaceLimit = 0;  // bytes; 0 = none
    };
    // Starts the engine and waits for the table line that ends its start-up.
    explicit EngineProcess(const EngineFolders& folders);
    EngineProcess(const EngineFolders& folders, const Options& options);
    ~EngineProcess();  // an engine still running is killed
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void send(const std::string& text);
    // Closes the engine's standard input, as a vanished interface does.
    void closeInput();
    // Reads until the output since the last mark contains text; false on timeout or exit.
    bool waitFor(const std::string& text, int timeoutMs = 10000);
    // Waits for text and returns the output from the last mark up to and
    // including it, moving the mark behind it ("<timeout>..." when it never comes).
    std::string takeUntil(const std::string& text, int timeoutMs = 10000);
    // Sends text, then a word the engine answers with an Illegal move line (or
    // an Error line after a handshake), and returns exactly what the engine
    // wrote in between ("<timeout>..." when the answer never comes).
    std::string exchange(const std::string& text);
    // Everything read from standard output and standard error so far.
    const std::string& stdoutText() const { return out_; }
    const std::string& stderrText() const { return err_; }
    // Standard output after the start-up text (banner and table line).
    std::string afterStartup() const;
    // Sends quit and waits for the process; its exit code, or -1 on timeout.
    int quit();
    // Waits for the process to end by itself; its exit code, or -1 on timeout.
    int waitForExit(int timeoutMs = 10000);
    // True while the process has not ended.
    bool running();

private:
    void start(const EngineFolders& folders, const Options& options);
    bool readSome(int timeoutMs);
    pid_t pid_ = -1;
    int in_ = -1, outFd_ = -1, errFd_ = -1;
    int exitCode_ = -1;
    bool exited_ = false;
    std::string out_, err_;
    std::size_t mark_ = 0;
    int barrier_ = 0;
};

}  // namespace vantrel
