// Running the built engine as a child process for tests that compare its
// output byte for byte: its own working, configuration and home folder,
// standard input empty, both output streams captured.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct EngineRun {
    std::string out, err;
    int status = -1;  // exit status, -1 if it did not exit normally
};

// A fresh folder that the engine uses as working directory, DB_DIRECTORY and
// HOME, so no configuration file of the machine can reach the run.
class EngineFolder {
public:
    EngineFolder();
    ~EngineFolder();
    const std::string& path() const { return folder; }
    // Writes a file into the folder and returns its full path.
    std::string write(const std::string& name, const std::string& text) const;
    EngineRun run(const std::vector<std::string>& args) const;

private:
    std::string folder;
};

}  // namespace vantrel
