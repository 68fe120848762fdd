// Evaluation weights (piece values and three factors) and the placement
// tables built from them. Commands and personality files change the weights;
// the placement tables are fixed once start-up has built them.
#pragma once

#include <cstdint>

namespace vantrel {

struct EvalParams {
    std::int32_t pieceValues[7] = {0, 100, 200, 192, 195, 390, 0};
    std::int32_t bcfactor = 6;  // weight of board control, drawn 3..9
    std::int32_t nkfactor = 9;  // weight of king danger, drawn 5..14
    std::int32_t defactor = 2;  // scale of the placement tables, drawn 1..3
};
extern EvalParams evalParams;

extern std::int32_t placementTable[2][7][64];
// [colour][king square]: the squares where that colour's king would stand
// more than 10 worse by placementTable; built with it, for the king danger.
extern std::uint64_t worseKingSquares[2][64];
// The same as byte lanes, 1 on those squares, for the four files from the
// first file of the king's zone (kingZoneFirstFile).
extern std::int8_t worseKingLanes[2][64][32];

void buildPlacementTables();

}  // namespace vantrel
