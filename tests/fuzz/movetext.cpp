// Move texts of any bytes read against positions reached by random walks: the
// reader must stay inside the text, leave the position as it was, and give
// either no move, a coordinate reading, or a legal move whose own coordinate
// text reads back to the same word.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/enginestate.h"
#include "board/tables.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"

using namespace vantrel;

namespace {

Move walkList[MOVE_LIST_CAPACITY];

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

// Byte 0: rules; byte 1: number of walk moves; then one byte per walk move;
// everything after is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool built = [] {
        buildTables();
        buildPlacementTables();
        return true;
    }();
    (void)built;
    if (size < 2) return 0;
    const bool crazyhouse = data[0] & 1;
    setupInitialPosition(GameBoard);
    if (crazyhouse) useCrazyhouseRules(GameBoard);
    else useBughouseRules(GameBoard);
    gameState.crazyhouseMode = crazyhouse;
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
    while (GameBoard.ply > 1) unmake(GameBoard);
    return 0;
}
