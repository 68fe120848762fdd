/*
 * Puts a board into a known state for a test, either the start position or a listed set of pieces.
 * Each entry builds the shared tables when needed, starts a new game on the global GameBoard and
 * picks crazyhouse or bughouse rules. A listed position goes through that same start first, then
 * empties the given board and fills it piece by piece. Values that depend on the whole placement
 * are computed last.
 */
#include "tests/boardfixture.h"

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "board/tables.h"
#include "position/hashkeys.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"

namespace vantrel {

namespace {

// The placement tables follow the scale they were built with; a test that
// changed the scale gets tables that match it at its next game.
void buildOnce() {
    // Both statics outlive the call, so later games skip buildTables and compare only the scale.
    static bool built = false;
    static int placementScale = 0;
    if (!built) buildTables();
    if (!built || placementScale != evalParams.defactor) buildPlacementTables();
    placementScale = evalParams.defactor;
    built = true;
}

PieceType pieceFromLetter(char c) {
    switch (c) {
    case 'P': return PAWN;
    case 'R': return ROOK;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: throw std::invalid_argument(std::string("bad piece letter ") + c);
    }
}

}  // namespace

void startTestGame(bool crazyhouse) {
    buildOnce();
    setupNewGame();
    if (crazyhouse) useCrazyhouseRules(GameBoard);
    else useBughouseRules(GameBoard);
    gameState.crazyhouseMode = crazyhouse ? 1 : 0;
}

void setupPosition(Board& b, const char* pieces, Color sideToMove, bool crazyhouse) {
    startTestGame(crazyhouse);
    setupInitialPosition(b);
    if (crazyhouse) useCrazyhouseRules(b);
    else useBughouseRules(b);
    // The start position is still on the board here, so its pieces, occupancy sets, castling
    // rights and running sums must go before putPiece adds the listed ones.
    std::memset(b.pieceOn, 0, sizeof b.pieceOn);
    b.occupied[WHITE] = b.occupied[BLACK] = 0;
    b.occupiedR90 = b.occupiedA1H8 = b.occupiedA8H1 = 0;
    for (auto& bits : b.pieceBits) bits = 0;
    std::memset(b.castleRights, 0, sizeof b.castleRights);
    b.material = b.placement = 0;
    std::istringstream words(pieces);
    std::string w;
    while (words >> w) {
        if (w.size() != 4 || (w[0] != 'w' && w[0] != 'b')) throw std::invalid_argument("bad piece " + w);
        Color c = w[0] == 'w' ? WHITE : BLACK;
        PieceType t = pieceFromLetter(w[1]);
        // File and rank are counted from zero: "wKe1" gives 'e' - 'a' = 4 and '1' - '1' = 0.
        Square s = makeSquare(w[2] - 'a', w[3] - '1');
        putPiece(b, c, t, s, false, false);
        if (t == KING) b.kingSquare[c] = s;
    }
    computeAttackCounts(b, b.attackCount);
    b.sideToMove = sideToMove;
    b.epSquare = NO_EP;
    b.hashKey = keyFromScratch(b);
}

}  // namespace vantrel
