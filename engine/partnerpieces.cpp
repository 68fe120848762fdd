#include "engine/partnerpieces.h"

#include <cstdint>
#include <cstdio>

#include "engine/commands.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/strong/pieceneeds.h"

namespace vantrel {

namespace {

struct ToldPieces {
    strong::PieceSet set = 0;
    std::uint64_t key = 0;  // of the position the set was last found for
    int ply = -1;
};
ToldPieces told;

bool playingStrongBughouse() {
    return gameState.strongStyle == 1 && gameState.crazyhouseMode == 0 && gameState.gameInProgress == 1 &&
           gameState.analyzeMode == 0 && gameState.forceMode == 0;
}

}  // namespace

bool takePartnerPieceRequest(const char* word1, const char* word2) {
    strong::PieceSet asked = strong::partnerKeeps;
    if (word2[0] != '\0' || !strong::readPieceSetText(word1, asked)) return false;
    const bool more = (asked & ~strong::partnerKeeps) != 0;
    strong::partnerKeeps = asked;
    // The search of the engine's move may be about to give such a piece away.
    if (more && playingStrongBughouse() && GameBoard.sideToMove == GameBoard.engineColor) requestThinkAgain();
    return true;
}

void tellPartnerPieces() {
    // On its own turn the engine's move changes the answer; it is found again once the move is out.
    if (!playingStrongBughouse() || GameBoard.sideToMove == GameBoard.engineColor) return;
    if (GameBoard.hashKey == told.key && GameBoard.ply == told.ply) return;
    told.key = GameBoard.hashKey;
    told.ply = GameBoard.ply;
    const strong::PieceSet set = strong::piecesThatWouldMate(GameBoard);
    if (set == told.set) return;
    told.set = set;
    char word[8];
    strong::pieceSetText(set, word);
    char line[64];
    std::snprintf(line, sizeof line, "tellics ptell %s\n", word);
    partnerTell(line);
}

void forgetPartnerPieces() {
    told = ToldPieces{};
    strong::partnerKeeps = 0;
}

}  // namespace vantrel
