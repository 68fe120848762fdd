// Game files of any bytes read as the test mode reads them: board A's moves
// (or board B's) token by token until the end of the file, each move replayed
// on the game board when it is legal there. Tokens must stay inside their
// buffer and be NUL-terminated, the reader must come to the end of the file,
// and the replayed game must stay consistent.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/tables.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "testmodes/bgpn.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace vantrel;

namespace {

}  // namespace

// Byte 0: bit 0 reads board B instead of A, bit 1 replays under bughouse
// rules; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader's messages about unterminated tags join the fuzzer's on
    // standard error.
    static const bool ready = (silenceStandardOutput(), buildTablesOnce(), true);
    (void)ready;
    if (size < 1) return 0;
    const char letter = data[0] & 1 ? 'b' : 'A';
    setupNewGame();
    gameState = GameState{};
    gameState.crazyhouseMode = !(data[0] & 2);
    gameState.gameInProgress = 1;
    if (gameState.crazyhouseMode) useCrazyhouseRules(GameBoard);
    else useBughouseRules(GameBoard);

    // An exact copy, so that a read past the data is seen.
    const std::unique_ptr<char[]> bytes(new char[size - 1 + 1]);
    std::memcpy(bytes.get(), data + 1, size - 1);
    std::FILE* file = fmemopen(bytes.get(), size - 1, "r");
    if (!file) return 0;
    // The buffer the reader is promised, and no byte more.
    const std::unique_ptr<char[]> token(new char[BGPN_TOKEN_SIZE]);
    // Every call but the last takes at least one byte from the file.
    for (std::size_t calls = 0;; ++calls) {
        check(calls <= size + 1);
        const int status = readBgpnMove(file, letter, token.get());
        check(std::memchr(token.get(), '\0', BGPN_TOKEN_SIZE) != nullptr);
        if (status == -1) {
            check(std::strcmp(token.get(), "OVER") == 0);
            break;
        }
        check(status == 0);
        if (std::strcmp(token.get(), "OVER") == 0) continue;  // a result; the test mode stops, the reader can go on
        const Move m = parseMove(GameBoard, token.get());
        if (isMove(m) && GameBoard.ply < MAX_GAME_PLY - 1) playGameMove(GameBoard, m, 0);
        check(boardIsConsistent(GameBoard));
    }
    std::fclose(file);
    return 0;
}
