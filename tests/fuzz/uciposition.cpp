// UCI position lines of any bytes under either rules: the reader must stay
// inside the text, and either set a position from which every legal move
// can be made and taken back, or refuse with a reason and leave the board
// exactly as it was.
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/uciposition.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "tests/fuzz/fuzzsupport.h"

using namespace vantrel;

namespace {

Move replies[MOVE_LIST_CAPACITY];

}  // namespace

// Byte 0: bit 0 the rules; the rest is the text after "position".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    buildTablesOnce();
    if (size < 1) return 0;
    const bool bughouse = data[0] & 1;
    startFuzzGame(!bughouse);
    const std::size_t length = size - 1;
    const std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), data + 1, length);
    text[length] = '\0';

    const std::uint64_t key = GameBoard.hashKey;
    const int ply = GameBoard.ply;
    const char* error = setUciPosition(GameBoard, text.get(), bughouse);
    if (error != nullptr) {
        check(std::strlen(error) > 0);
        check(GameBoard.hashKey == key && GameBoard.ply == ply);
        return 0;
    }
    check(usesCrazyhouseRules(GameBoard) == !bughouse && boardIsConsistent(GameBoard));
    const std::uint64_t set = GameBoard.hashKey;
    const int n = legalMoves(GameBoard, replies);
    for (int i = 0; i < n; ++i) {
        make(GameBoard, replies[i]);
        unmake(GameBoard);
        check(GameBoard.hashKey == set);
    }
    return 0;
}
