// "holding" texts of any bytes, in a bughouse game, through the interpreter
// as the interface sends them: the hands must come out exactly as a reading
// of the two bracket groups says (white's group first, letters in any case,
// at most MAX_HOLDING of a kind), and a text that is not such a reading must
// change nothing at all; either way the position stays consistent.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/tables.h"
#include "engine/commands.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace vantrel;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The second and third word of the line, joined, as the interpreter reads them.
std::string joinedWords(const std::string& line) {
    std::string words[3];
    std::size_t at = 0;
    for (std::string& w : words) {
        while (at < line.size() && isBlank(line[at])) ++at;
        while (at < line.size() && !isBlank(line[at])) {
            if (w.size() < std::size_t(MAX_WORD_LENGTH)) w += line[at];
            ++at;
        }
    }
    return words[1] + words[2];
}

PieceType pieceOf(char letter) {
    switch (letter) {
    case 'P': case 'p': return PAWN;
    case 'R': case 'r': return ROOK;
    case 'N': case 'n': return KNIGHT;
    case 'B': case 'b': return BISHOP;
    case 'Q': case 'q': return QUEEN;
    default: return EMPTY;
    }
}

// An independent reading of the hands text; false when it changes nothing.
bool readHands(const std::string& text, int counts[2][QUEEN + 1]) {
    std::size_t at = 0;
    for (Color c : {WHITE, BLACK}) {
        at = text.find('[', at);
        if (at == std::string::npos) return false;
        for (++at;; ++at) {
            if (at >= text.size()) return false;
            if (text[at] == ']') break;
            const PieceType t = pieceOf(text[at]);
            if (t == EMPTY) return false;
            if (++counts[c][t] > MAX_HOLDING) return false;
        }
        ++at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (silenceStandardOutput(), buildTablesOnce(), true);
    (void)ready;
    // Byte 0 chooses the hands already there; the rest follows "holding ".
    if (size < 1) return 0;
    setupNewGame();
    useBughouseRules(GameBoard);
    gameState = GameState{};
    gameState.crazyhouseMode = 0;
    gameState.gameInProgress = 1;
    for (PieceType t = PAWN; t <= QUEEN; ++t) {
        setHoldingCount(GameBoard, WHITE, t, (data[0] >> (t - 1)) & 1);
        setHoldingCount(GameBoard, BLACK, t, (data[0] >> t) & 1);
    }
    int before[2][QUEEN + 1];
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) before[c][t] = GameBoard.holdings[c][t];
    const std::uint64_t keyBefore = GameBoard.hashKey;
    const int materialBefore = GameBoard.material;

    // A NUL byte ends a line for the interpreter, as it never reaches it.
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    rest = rest.substr(0, rest.find('\0'));
    const std::string line = "holding " + rest;
    int expected[2][QUEEN + 1] = {};
    const bool changes = readHands(joinedWords(line), expected);
    executeCommand(line.c_str());

    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t)
            check(GameBoard.holdings[c][t] == (changes ? expected[c][t] : before[c][t]));
    if (!changes) check(GameBoard.hashKey == keyBefore && GameBoard.material == materialBefore);
    check(boardIsConsistent(GameBoard));
    return 0;
}
