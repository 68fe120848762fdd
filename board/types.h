// The encodings every layer shares (squares, colours, pieces, moves) and the
// Board record. Changed only when an encoding changes; everything else reads it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vantrel {

using Bitboard = std::uint64_t;
using Move = std::uint32_t;
using Square = int;     // file * 8 + rank: a1 = 0, a8 = 7, b1 = 8, h8 = 63
using Color = int;      // 0 white, 1 black
using PieceType = int;  // 0 none, 1 pawn, 2 rook, 3 knight, 4 bishop, 5 queen, 6 king

inline constexpr Color WHITE = 0, BLACK = 1;
inline constexpr PieceType EMPTY = 0, PAWN = 1, ROOK = 2, KNIGHT = 3, BISHOP = 4, QUEEN = 5, KING = 6;

inline constexpr int DROP_MARK = 64;  // from-square of a drop ('@')
inline constexpr int NO_EP = 65;      // epSquare when no en-passant capture exists ('A')
inline constexpr Move MOVE_END = 0x800000;
inline constexpr int MOVE_LIST_WORDS = 512;
// Physical size of every move-list area. Positions of real games stay far
// below MOVE_LIST_WORDS, but a bughouse board with full hands and many
// promoted pieces can exceed it: at most 64 pieces times 27 targets plus 304
// drops, so 4096 words can never overflow, whatever the position.
inline constexpr int MOVE_LIST_CAPACITY = 4096;
inline constexpr int MAX_PLIES = 1200;
// Holding counts stay within 0..16: the hash key table has room for no more.
inline constexpr int MAX_HOLDING = 16;

inline constexpr Bitboard RANK_1 = 0x0101010101010101ULL;
inline constexpr Bitboard RANK_8 = 0x8080808080808080ULL;
inline constexpr Bitboard RANK_4 = 0x0808080808080808ULL;
inline constexpr Bitboard RANK_5 = 0x1010101010101010ULL;
inline constexpr Bitboard RANKS_2_TO_7 = 0x7E7E7E7E7E7E7E7EULL;
inline constexpr Bitboard NOT_RANK_1 = 0xFEFEFEFEFEFEFEFEULL;
inline constexpr Bitboard NOT_RANK_8 = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr Bitboard FILE_A = 0x00000000000000FFULL;
inline constexpr Bitboard FILE_H = 0xFF00000000000000ULL;

// Bitboard loops take the lowest set bit first, so squares come in ascending order.
inline int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
inline int popLowest(Bitboard& b) {
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}
inline int popCount(Bitboard b) { return __builtin_popcountll(b); }

constexpr Color otherColor(Color c) { return 1 - c; }
constexpr int fileOf(Square s) { return s >> 3; }
constexpr int rankOf(Square s) { return s & 7; }
constexpr Square makeSquare(int file, int rank) { return file * 8 + rank; }

// Move word: bits 0-7 from (or DROP_MARK), 8-15 to, 16-18 moving piece,
// 19-21 promotion piece, bit 23 MOVE_END (the word is no move).
constexpr Move encodeMove(int from, int to, int piece, int promo = 0) {
    return Move(from | to << 8 | piece << 16 | promo << 19);
}
constexpr bool isMove(Move m) { return m <= 0x7FFFFF; }
constexpr int moveFrom(Move m) { return int(m & 0xFF); }
constexpr int moveTo(Move m) { return int((m >> 8) & 0xFF); }
constexpr int movePiece(Move m) { return int((m >> 16) & 7); }
constexpr int movePromotion(Move m) { return int((m >> 19) & 7); }
constexpr bool isDrop(Move m) { return moveFrom(m) == DROP_MARK; }

static_assert(encodeMove(32, 48, KING) == 0x00063020);  // e1-g1
static_assert(encodeMove(32, 16, KING) == 0x00061020);  // e1-c1
static_assert(encodeMove(39, 55, KING) == 0x00063727);  // e8-g8
static_assert(encodeMove(39, 23, KING) == 0x00061727);  // e8-c8

using Holdings = std::int32_t[2][7];

struct Board;
using MakeRoutine = int (*)(Board&, Move);
using UnmakeRoutine = void (*)(Board&);

// What make saves when it leaves a ply; unmake restores from it.
struct UndoRecord {
    std::int16_t savedAttackCount[2][64];
    std::int32_t capturedPiece;
    std::uint8_t savedCastleRights[4];
    std::int32_t savedEpSquare;
    std::uint64_t savedHashKey;
    bool capturedWasPromoted;
};
static_assert(sizeof(UndoRecord) == 72 * 4);

struct Board {
    std::int32_t pieceOn[64];
    Bitboard occupied[2];
    Bitboard newAttacks[MAX_PLIES];
    Bitboard occupiedR90;
    Bitboard occupiedA1H8;
    Bitboard occupiedA8H1;
    Bitboard pieceBits[7];
    std::int32_t kingSquare[2];
    // Make and unmake move the map in 16-byte rows: on a line boundary no row
    // is split between two cache lines.
    alignas(64) std::int16_t attackCount[2][64];
    Holdings holdings;
    std::int32_t clockMs[2];
    double moveStartTime;
    std::int32_t engineColor;
    std::int32_t sideToMove;
    std::uint8_t castleRights[2][2];  // [colour][0 queen side, 1 king side]
    std::int32_t epSquare;
    Bitboard promoted;
    Move moveHistory[MAX_PLIES];
    alignas(64) UndoRecord undo[MAX_PLIES];
    std::int32_t inCheckAt[MAX_PLIES];
    std::int32_t bestCaptureGain[MAX_PLIES];
    std::int32_t ply;
    std::uint64_t hashKey;
    MakeRoutine makeMove;
    UnmakeRoutine unmakeMove;
    std::int32_t material;
    std::int32_t placement;
};
static_assert(std::is_trivially_copyable_v<Board>);  // so copyBoard is one assignment

inline int make(Board& b, Move m) { return b.makeMove(b, m); }
inline void unmake(Board& b) { b.unmakeMove(b); }

inline void setClock(Board& b, Color c, int ms) { b.clockMs[c] = ms; }
inline void setEngineColor(Board& b, Color c) { b.engineColor = c; }
// Also clears the en-passant square. Defined with the hash keys, because
// the square is part of the key.
void setSideToMove(Board& b, Color c);

// The search below a game position needs up to MAX_HEIGHT plies plus a
// quiescence tail; the game record refuses moves that would leave less room.
inline constexpr int MAX_HEIGHT = 48;
inline constexpr int MAX_GAME_PLY = MAX_PLIES - 2 * MAX_HEIGHT - 8;

}  // namespace vantrel
