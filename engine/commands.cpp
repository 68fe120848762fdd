#include "engine/commands.h"

#include <cstring>

#include "engine/console.h"

namespace vantrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first word of the line selects the command.
bool firstWordIs(const char* line, const char* word) {
    while (isBlank(*line)) ++line;
    std::size_t n = std::strlen(word);
    return std::strncmp(line, word, n) == 0 && (line[n] == '\0' || isBlank(line[n]));
}

}  // namespace

void executeCommand(const char* line) {
    if (firstWordIs(line, "quit") || firstWordIs(line, "exit")) shutdownAndExit();
}

}  // namespace vantrel
