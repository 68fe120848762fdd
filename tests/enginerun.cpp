/*
 * Runs the engine once from start to finish and returns its exit status and both output streams.
 * The streams go to files in the folder, so nothing has to be read while the engine runs, and they
 * are loaded after it ends. run() has no time limit. Files placed with write() stay for later runs
 * of the same EngineFolder, while the two output files are emptied at each run.
 */
#include "tests/enginerun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrel {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

EngineFolder::EngineFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-run-XXXXXX").string();
    // If no folder can be made, the name stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) folder = pattern;
}

EngineFolder::~EngineFolder() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

std::string EngineFolder::write(const std::string& name, const std::string& text) const {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

EngineRun EngineFolder::run(const std::vector<std::string>& args) const {
    const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A failure before or in execv ends the child with status 127, which the caller sees in
        // EngineRun::status.
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("DB_DIRECTORY", folder.c_str(), 1);
        setenv("HOME", folder.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(VANTREL_BINARY)};
        // execv wants non-const pointers but does not change the strings, so the casts are
        // harmless.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VANTREL_BINARY, argv.data());
        _exit(127);
    }
    EngineRun result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

}  // namespace vantrel
