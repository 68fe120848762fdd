#include "position/hashkeys.h"

#include <ctime>

#include "board/random.h"

namespace vantrel {

HashKeyTables hashKeyTables;

namespace {

std::uint64_t drawKey() {
    std::uint64_t k = 0;
    for (int i = 0; i < 4; ++i) k = (k << 16) | std::uint64_t(drawRandom() % 65536);
    return k;
}

// Sum of the piece keys of the position, the way a new game forms it.
std::uint64_t pieceSum(const Board& b) {
    std::uint64_t key = 0;
    for (Square s = 0; s < 64; ++s) {
        if (!b.pieceOn[s]) continue;
        Color c = (b.occupied[WHITE] >> s) & 1 ? WHITE : BLACK;
        key += hashKeyTables.pieceKeys[c][b.pieceOn[s]][s];
    }
    return key;
}

}  // namespace

void buildHashKeys(Board& b) {
    // The learn file is indexed by these keys, so the draw order and seed
    // must never change.
    seedRandom(ZOBRIST_SEED);
    HashKeyTables& t = hashKeyTables;
    for (Color c : {WHITE, BLACK})
        for (PieceType p = PAWN; p <= KING; ++p)
            for (Square s = 0; s < 64; ++s) t.pieceKeys[c][p][s] = drawKey();
    for (Color c : {WHITE, BLACK})
        for (PieceType p = PAWN; p <= KING; ++p)
            for (int n = 0; n <= MAX_HOLDING; ++n) t.holdingKeys[c][p][n] = drawKey();
    for (auto& k : t.epKeys) k = drawKey();
    t.castleKeys[WHITE][1] = drawKey();
    t.castleKeys[WHITE][0] = drawKey();
    t.castleKeys[BLACK][1] = drawKey();
    t.castleKeys[BLACK][0] = drawKey();
    seedRandom(std::uint32_t(std::time(nullptr)));

    b.hashKey = pieceSum(b);
    for (Color c : {WHITE, BLACK})
        for (int side : {0, 1}) b.hashKey ^= t.castleKeys[c][side];
}

std::uint64_t keyFromScratch(const Board& b) {
    // The starting key is a sum; every later change is an XOR of the keys of
    // what differs from the start position.
    static const std::int32_t START[64] = {
        ROOK, PAWN, 0, 0, 0, 0, PAWN, ROOK,     KNIGHT, PAWN, 0, 0, 0, 0, PAWN, KNIGHT,
        BISHOP, PAWN, 0, 0, 0, 0, PAWN, BISHOP, QUEEN, PAWN, 0, 0, 0, 0, PAWN, QUEEN,
        KING, PAWN, 0, 0, 0, 0, PAWN, KING,     BISHOP, PAWN, 0, 0, 0, 0, PAWN, BISHOP,
        KNIGHT, PAWN, 0, 0, 0, 0, PAWN, KNIGHT, ROOK, PAWN, 0, 0, 0, 0, PAWN, ROOK,
    };
    const HashKeyTables& t = hashKeyTables;
    std::uint64_t key = 0;
    for (Square s = 0; s < 64; ++s)
        if (START[s]) key += t.pieceKeys[rankOf(s) < 4 ? WHITE : BLACK][START[s]][s];
    for (Color c : {WHITE, BLACK})
        for (PieceType p = PAWN; p <= KING; ++p)
            for (Square s = 0; s < 64; ++s) {
                bool inStart = START[s] == p && (rankOf(s) < 4 ? WHITE : BLACK) == c;
                bool onBoard = b.pieceOn[s] == p && ((b.occupied[c] >> s) & 1);
                if (inStart != onBoard) key ^= t.pieceKeys[c][p][s];
            }
    for (Color c : {WHITE, BLACK})
        for (int side : {0, 1})
            if (b.castleRights[c][side]) key ^= t.castleKeys[c][side];
    for (Color c : {WHITE, BLACK})
        for (PieceType p = PAWN; p <= KING; ++p)
            for (int n = 1; n <= b.holdings[c][p]; ++n) key ^= t.holdingKeys[c][p][n];
    if (b.epSquare != NO_EP) key ^= t.epKeys[NO_EP] ^ t.epKeys[b.epSquare];
    return key;
}

}  // namespace vantrel
