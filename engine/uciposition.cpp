#include "engine/uciposition.h"

#include <cstdio>
#include <cstring>

#include "engine/notation.h"
#include "position/fen.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"

namespace vantrel {

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1";
// A FEN with a full hand and its counters is far shorter.
constexpr int MAX_FEN_LENGTH = 255;
constexpr int WORD_SIZE = 64;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The position is built here and copied out only when the whole line holds.
Board& candidate = *new Board;

char reason[128];

const char* because(const char* format, const char* word) {
    std::snprintf(reason, sizeof reason, format, word);
    return reason;
}

// A move as UCI tools write it: coordinates, a lower- or upper-case
// promotion letter, a drop with its piece in either case.
bool readUciMove(Board& b, const char* text, Move& out) {
    const std::size_t n = std::strlen(text);
    if (n < 4 || n > 5) return false;
    const Move m = parseCoordinateMove(b, text);
    if (!isMove(m) || !isLegalMove(b, m)) return false;
    out = m;
    return true;
}

}  // namespace

bool nextUciWord(const char*& p, char* word, int size) {
    while (isBlank(*p)) ++p;
    if (*p == '\0') return false;
    int n = 0;
    for (; *p != '\0' && !isBlank(*p); ++p)
        if (n < size - 1) word[n++] = *p;
    word[n] = '\0';
    return true;
}

const char* setUciPosition(Board& b, const char* args, bool bughouse) {
    const char* p = args;
    char word[WORD_SIZE];
    if (!nextUciWord(p, word, sizeof word)) return "position needs startpos or fen";

    char fen[MAX_FEN_LENGTH + 1];
    if (std::strcmp(word, "startpos") == 0) {
        std::snprintf(fen, sizeof fen, "%s", START_FEN);
    } else if (std::strcmp(word, "fen") == 0) {
        // The FEN runs up to the word "moves" or the end of the line.
        while (isBlank(*p)) ++p;
        const char* end = std::strstr(p, " moves");
        while (end && end[6] != '\0' && !isBlank(end[6])) end = std::strstr(end + 1, " moves");
        const std::size_t length = end ? std::size_t(end - p) : std::strlen(p);
        if (length == 0) return "position fen needs a FEN";
        if (length > MAX_FEN_LENGTH) return "FEN too long";
        std::memcpy(fen, p, length);
        fen[length] = '\0';
        p += length;
    } else {
        return because("position needs startpos or fen, not %.40s", word);
    }

    copyBoard(b, candidate);
    if (bughouse) useBughouseRules(candidate);
    else useCrazyhouseRules(candidate);
    PositionSetup setup;
    const char* error = readFen(fen, setup);
    if (error == nullptr) error = setPosition(candidate, setup);
    if (error != nullptr) return because("%s", error);

    if (nextUciWord(p, word, sizeof word)) {
        if (std::strcmp(word, "moves") != 0) return because("expected moves, not %.40s", word);
        while (nextUciWord(p, word, sizeof word)) {
            Move m = MOVE_END;
            if (!readUciMove(candidate, word, m)) return because("illegal move %.40s", word);
            // The search below the position needs room in the game's record.
            if (candidate.ply >= MAX_GAME_PLY) return "too many moves";
            make(candidate, m);
        }
    }
    copyBoard(candidate, b);
    return nullptr;
}

}  // namespace vantrel
