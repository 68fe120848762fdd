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

enum class LineRead { LINE, TOO_LONG, END };

// One line with its line feed into line; the rest of a line too long for it
// is skipped, so that its tail can never run as a command of its own.
LineRead readCommandLine(std::FILE* f, char (&line)[MAX_INPUT_LINE + 2]) {
    int n = 0;
    bool tooLong = false;
    for (int c; (c = std::getc(f)) != EOF;) {
        if (c == '\n') {
            if (tooLong) return LineRead::TOO_LONG;
            line[n++] = '\n';
            line[n] = '\0';
            return LineRead::LINE;
        }
        if (n < MAX_INPUT_LINE) line[n++] = char(c);
        else tooLong = true;
    }
    // A read error never sets end-of-file (a directory opens but cannot be
    // read), so it ends the file as well; a last line without line feed counts.
    line[n] = '\0';
    if (tooLong) return LineRead::TOO_LONG;
    return n > 0 && !std::ferror(f) ? LineRead::LINE : LineRead::END;
}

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
    char line[MAX_INPUT_LINE + 2];
    for (LineRead read; (read = readCommandLine(f, line)) != LineRead::END;) {
        if (read == LineRead::TOO_LONG) output(LINE_TOO_LONG_REPLY);
        else executeCommand(line);
    }
    --nesting;
    std::fclose(f);
}

}  // namespace vantrel
