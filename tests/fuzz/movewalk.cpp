// Random legal-move walks: the input bytes choose the rules, the hands and
// each move; after every make and every unmake the incremental fields must
// equal a recomputation from scratch.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace vantrel;

namespace {

Move lists[64][MOVE_LIST_CAPACITY];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    buildTablesOnce();
    if (size < 2) return 0;
    const bool crazyhouse = data[0] & 1;
    startFuzzGame(crazyhouse);
    // Bughouse hands arrive from the partner's board: any counts up to the cap.
    if (!crazyhouse && (data[1] & 0x80)) {
        for (PieceType t = PAWN; t <= QUEEN; ++t) {
            setHoldingCount(GameBoard, WHITE, t, data[1] % 5);
            setHoldingCount(GameBoard, BLACK, t, (data[1] >> 3) % 5);
        }
    }
    int depth = 0;
    for (std::size_t i = 2; i < size && depth < 60; ++i) {
        const int n = legalMoves(GameBoard, lists[depth]);
        if (n == 0) break;
        static Board before;
        before = GameBoard;
        make(GameBoard, lists[depth][data[i] % n]);
        check(boardIsConsistent(GameBoard));
        check(!inCheck(GameBoard, otherColor(GameBoard.sideToMove)));
        // Every few moves take one back and replay it, so unmake is walked too.
        if (data[i] & 0x80) {
            unmake(GameBoard);
            check(std::memcmp(&before.hashKey, &GameBoard.hashKey, sizeof GameBoard.hashKey) == 0);
            check(before.material == GameBoard.material && before.placement == GameBoard.placement);
            check(std::memcmp(before.attackCount, GameBoard.attackCount, sizeof before.attackCount) == 0);
            check(std::memcmp(before.holdings, GameBoard.holdings, sizeof before.holdings) == 0);
            check(before.promoted == GameBoard.promoted);
            check(boardIsConsistent(GameBoard));
            make(GameBoard, lists[depth][data[i] % n]);
        }
        ++depth;
    }
    while (GameBoard.ply > 1) {
        unmake(GameBoard);
        check(boardIsConsistent(GameBoard));
    }
    return 0;
}
