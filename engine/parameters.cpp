#include "engine/parameters.h"

#include "board/random.h"
#include "board/types.h"
#include "position/params.h"

namespace vantrel {

SearchParams searchParams;

void resetParameters() {
    searchParams.fullWidthPlies = 3;
    searchParams.sd = 0;
    searchParams.checkext = 3;
    searchParams.capext = 2;
    searchParams.forceext = 2;
    // One draw per statement: the order of the draws decides the style.
    searchParams.nullreduct = 1 + drawRandom() % 3;
    evalParams.nkfactor = 5 + drawRandom() % 10;
    evalParams.bcfactor = 3 + drawRandom() % 7;
    evalParams.defactor = 1 + drawRandom() % 3;
    evalParams.pieceValues[PAWN] = 100;
    evalParams.pieceValues[ROOK] = 200;
    evalParams.pieceValues[KNIGHT] = 192;
    evalParams.pieceValues[BISHOP] = 195;
    evalParams.pieceValues[QUEEN] = 390;
}

}  // namespace vantrel
