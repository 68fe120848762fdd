#include "engine/commandfiles.h"

#include <cstdlib>
#include <cstring>

#include "engine/commands.h"
#include "engine/console.h"

namespace vantrel {

namespace {

std::FILE* openInPlace(const char* directory, const char* name, const char* mode) {
    char path[MAX_PATH_LENGTH + 1];
    const int length = std::snprintf(path, sizeof path, "%s/%s", directory, name);
    if (length < 0 || length > MAX_PATH_LENGTH) return nullptr;  // cut paths would name another file
    return std::fopen(path, mode);
}

int nesting = 0;

}  // namespace

std::FILE* openDataFile(const char* name, const char* mode) {
    std::FILE* f = nullptr;
    if (const char* db = std::getenv("DB_DIRECTORY")) f = openInPlace(db, name, mode);
    if (f == nullptr) f = openInPlace(".", name, mode);
    if (f == nullptr)
        if (const char* home = std::getenv("HOME")) f = openInPlace(home, name, mode);
    return f;
}

void runCommandFile(const char* name) {
    if (nesting >= MAX_COMMAND_FILE_NESTING) {
        char text[MAX_PATH_LENGTH + 64];
        std::snprintf(text, sizeof text, "Command files nested too deeply, %s skipped\n", name);
        output(text);
        return;
    }
    std::FILE* f = openDataFile(name, "rt");
    if (f == nullptr) return;
    ++nesting;
    char line[512];
    while (!std::feof(f)) {
        std::memset(line, 0, sizeof line);
        // A read error never sets end-of-file (a directory opens but cannot be
        // read), so it ends the file as well.
        if (std::fgets(line, sizeof line, f) == nullptr && std::ferror(f)) break;
        executeCommand(line);
    }
    --nesting;
    std::fclose(f);
}

}  // namespace vantrel
