/*
 * Writes the arena's time-stamped log through a single owned C file handle and supplies the clock
 * behind the stamps, which counts from a steady-clock reading taken during static initialization.
 */
#include "tools/arena/arenalog.h"

#include <chrono>

namespace vantrel::arena {

namespace {
const auto arenaStart = std::chrono::steady_clock::now();
}

double arenaSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - arenaStart).count();
}

ArenaLog::~ArenaLog() {
    if (file) std::fclose(file);
}

bool ArenaLog::open(const std::string& path) {
    // Reopening closes the earlier file first, so an empty path also turns a running log off.
    if (file) std::fclose(file);
    file = nullptr;
    if (path.empty()) return true;
    // "e": the engines, started later, must not inherit the log.
    file = std::fopen(path.c_str(), "we");
    return file != nullptr;
}

void ArenaLog::line(const std::string& who, char direction, const std::string& text) {
    if (!file) return;
    std::fprintf(file, "%10.3f %-12s %c %s\n", arenaSeconds(), who.c_str(), direction, text.c_str());
    std::fflush(file);
}

}  // namespace vantrel::arena
