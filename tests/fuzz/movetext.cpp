// Move texts of any bytes read against the positions of a small corpus (each
// a game opening that sets up one kind of move: en passant, castling both
// ways, promotions of both colours, check, drops from full hands), continued
// by a random walk. The reader must stay inside the text, leave the position
// as it was, and give either no move, a coordinate reading, or a legal move
// whose own coordinate text reads back to the same word.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/tables.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace vantrel;

namespace {

// Each line is legal under both rule sets.
constexpr const char* OPENINGS[8] = {
    "",
    "e2e4 a7a6 e4e5 d7d5",                                              // exd6 en passant
    "b1c3 b8c6 d2d4 d7d5 c1f4 c8f5 d1d2 d8d7 g1f3 g8f6 e2e3 e7e6 f1e2 f8e7",  // all four castlings
    "h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6g7 a7a6",                          // gxh8 with promotion
    "a2a3 h7h5 g2g4 h5g4 h2h3 g4h3 g1f3 h3h2 h1g1",                     // h1 and xg1 promoting
    "e2e4 f7f6 d2d4 g7g5 d1h5",                                         // black in check
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 c7c6 g1f3 c8g4 f1e2 e7e6",      // captures and pins
    "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5 d2d3 e8g8",                // both castled
};

Move walkList[MOVE_LIST_CAPACITY];

void playOpening(const char* line) {
    char word[8];
    while (*line) {
        while (*line == ' ') ++line;
        std::size_t n = 0;
        while (line[n] && line[n] != ' ' && n < sizeof word - 1) word[n] = line[n], ++n;
        word[n] = '\0';
        line += n;
        if (n == 0) break;
        const Move m = parseMove(GameBoard, word);
        check(isMove(m) && isLegalMove(GameBoard, m) == 1);  // a broken corpus line
        make(GameBoard, m);
    }
}

}  // namespace

// Byte 0: bit 0 rules, bits 1-3 the opening, bit 4 fills both hands from
// byte 1; byte 1: number of walk moves; then one byte per walk move;
// everything after is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    buildTablesOnce();
    if (size < 2) return 0;
    const bool crazyhouse = data[0] & 1;
    startFuzzGame(crazyhouse);
    playOpening(OPENINGS[(data[0] >> 1) & 7]);
    // Pieces from the partner's board, or from captures before the opening.
    if (data[0] & 0x10) {
        for (PieceType t = PAWN; t <= QUEEN; ++t) {
            setHoldingCount(GameBoard, WHITE, t, (data[1] + t) % 3);
            setHoldingCount(GameBoard, BLACK, t, (data[1] + 2 * t) % 4);
        }
    }
    std::size_t at = 2;
    for (int k = 0; k < data[1] % 40 && at < size; ++k, ++at) {
        const int n = legalMoves(GameBoard, walkList);
        if (n == 0) break;
        make(GameBoard, walkList[data[at] % n]);
    }

    const std::size_t length = size - at;
    const std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), data + at, length);
    text[length] = '\0';

    const std::uint64_t key = GameBoard.hashKey;
    const int ply = GameBoard.ply;
    const Move m = parseMove(GameBoard, text.get());
    check(GameBoard.hashKey == key && GameBoard.ply == ply);
    if (isMove(m) && !isMove(parseCoordinateMove(GameBoard, text.get()))) {
        check(isLegalMove(GameBoard, m) == 1);
        char back[MOVE_TEXT_SIZE];
        moveToText(m, back);
        check(parseMove(GameBoard, back) == m);
    }
    // A coordinate reading may be anything; whatever it is, the legality
    // test must answer it without harm.
    if (isMove(m)) {
        isLegalMove(GameBoard, m);
        check(GameBoard.hashKey == key && GameBoard.ply == ply && boardIsConsistent(GameBoard));
    }
    while (GameBoard.ply > 1) unmake(GameBoard);
    return 0;
}
