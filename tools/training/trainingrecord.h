// Training positions as vantrel-datagen writes them and vantrel-train reads
// them: a file of fixed-size records behind a short header, so that a run can
// append to the file of an earlier one and a reader can tell a record from
// the bytes of any other file.
//
// The file, all numbers little-endian:
//   header, 16 bytes: "VTRLPOS" and a zero byte, u32 version (1), u32 record size (56)
//   then records of 56 bytes each:
//     0-31   the board, one nibble a square (square s in byte s/2, low nibble
//            for even s; squares as the engine counts them, a1 = 0, a8 = 7,
//            b1 = 8): 0 empty, 1-6 a white pawn, rook, knight, bishop, queen,
//            king, 9-14 the same in black
//     32-39  u64 bitboard of promoted pieces (bit s for square s)
//     40-49  hands: white's pawns, rooks, knights, bishops, queens, then black's; 0-16 each
//     50     bit 0 side to move (0 white, 1 black); bits 1-4 castling rights:
//            white queen side, white king side, black queen side, black king side
//     51     en-passant square, 65 for none
//     52-53  s16 the search's score in centipawns, from the side to move's view
//     54     the game's result for the side to move: 0 lost, 1 drawn, 2 won
//     55     the game's ply at the position, 255 beyond
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "position/fen.h"

namespace vantrel::training {

inline constexpr char RECORD_MAGIC[8] = {'V', 'T', 'R', 'L', 'P', 'O', 'S', 0};
inline constexpr std::uint32_t RECORD_VERSION = 1;
inline constexpr std::size_t RECORD_SIZE = 56;
inline constexpr std::size_t RECORD_HEADER_SIZE = 16;

struct TrainingPosition {
    PositionSetup setup;
    int score = 0;   // centipawns, side to move's view
    int result = 1;  // side to move: 0 lost, 1 drawn, 2 won
    int ply = 0;
};

void packRecord(const TrainingPosition& p, unsigned char out[RECORD_SIZE]);
// False when the bytes hold no position a record can: a nibble of no piece, a
// hand beyond 16, a result beyond 2, an en-passant square off the board.
bool unpackRecord(const unsigned char in[RECORD_SIZE], TrainingPosition& p);

// Opens path for appending records: a missing file is created with its
// header; an existing one must be a record file, and a record cut short by a
// stopped run is cut off. Returns the file descriptor, or -1 with the reason
// in error (a folder, a missing parent folder, no permission, another kind
// of file). records is the number the file already holds.
int openForAppend(const std::string& path, std::uint64_t& records, std::string& error);

// Appends the positions' records in one write; false when the file takes
// no more (errno says why).
bool appendRecords(int fd, const std::vector<TrainingPosition>& positions);

// Reads a record file from the start; false with the reason when it is none.
class RecordReader {
public:
    ~RecordReader();
    bool open(const std::string& path, std::string& error);
    std::uint64_t records() const { return count; }
    // The next record; false at the end of the file or on a damaged record
    // (error then says which).
    bool next(TrainingPosition& p, std::string& error);

private:
    std::FILE* file = nullptr;
    std::uint64_t count = 0, index = 0;
};

}  // namespace vantrel::training
