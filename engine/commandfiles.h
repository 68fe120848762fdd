// Files of command lines (the configuration file and personality files),
// looked up in the data places and executed line by line.
#pragma once

#include <cstdio>

namespace vantrel {

// Longest path tried for a command file; a place that would need more is skipped.
inline constexpr int MAX_PATH_LENGTH = 511;
// Command files may run commands that run command files (a personality file
// that starts a new game); deeper nesting than this is refused.
inline constexpr int MAX_COMMAND_FILE_NESTING = 4;

// Tries $DB_DIRECTORY/name, ./name, $HOME/name in that order; the first that
// opens with mode wins. nullptr when none does.
std::FILE* openDataFile(const char* name, const char* mode);
// Executes every line of the file found by openDataFile; a missing file is skipped silently.
void runCommandFile(const char* name);

}  // namespace vantrel
