#include "engine/gamerecord.h"

#include "board/clock.h"
#include "engine/console.h"
#include "engine/notation.h"
#include "position/hashkeys.h"
#include "position/legal.h"
#include "search/gamestate.h"
#include "search/searchcontrol.h"

namespace vantrel {

namespace {

// The age counts game moves, so after a take-back a replayed move finds the
// entries of its earlier search at the age they were stored with.
void advanceHashAge() { searchTotals.hashAge = (searchTotals.hashAge + 1) & 7; }
void retreatHashAge() { searchTotals.hashAge = (searchTotals.hashAge + 7) & 7; }

// Until the interface reads the engine's clock anew, what its own move left on it.
void noteOwnClockAfterMove(const Board& b) {
    clockState.clockAfterOwnMove =
        b.clockMs[b.engineColor] - (nowMilliseconds() - clockState.turnStartTime) + clockState.incrementMs;
    clockState.clockAfterOwnMoveKnown = 1;
}

}  // namespace

void startMoveClock(Board& b) {
    b.moveStartTime = nowMilliseconds();
    clockState.turnStartTime = b.moveStartTime;
}

void resumeMoveClock(Board& b) { b.moveStartTime = nowMilliseconds(); }

int playGameMove(Board& b, Move m, int send) {
    // The search below the game position writes its per-ply entries above
    // b.ply, so a game that long has no room left to think on.
    if (b.ply >= MAX_GAME_PLY) return -1;
    if (!isLegalMove(b, m)) return -1;
    make(b, m);
    if (send == 1) {
        giveMove(m);
        noteOwnClockAfterMove(b);
    }
    // An analysed line is only being explored: it must not end the game.
    if (isCheckmate(GameBoard) && gameState.analyzeMode == 0) {
        gameState.forceMode = 1;
        announceResult(GameBoard.sideToMove);
        gameState.gameInProgress = 0;
    } else if (b.ply >= MAX_GAME_PLY && gameState.analyzeMode == 0) {
        // No further move can be played, so the game ends here, as a draw;
        // otherwise the engine would think again and again on its turn.
        gameState.forceMode = 1;
        output(GAME_TOO_LONG);
        gameState.gameInProgress = 0;
    }
    startMoveClock(b);
    advanceHashAge();
    return 0;
}

int takeBackGameMove(Board& b) {
    if (b.ply <= 1) return -1;
    const Move last = b.moveHistory[b.ply - 1];
    const Color mover = (b.occupied[BLACK] >> moveTo(last)) & 1 ? BLACK : WHITE;
    // A drop taken back returns its piece to a hand that "holding" may have
    // filled meanwhile; beyond MAX_HOLDING no key or count could hold it.
    if (isDrop(last) && b.holdings[mover][movePiece(last)] >= MAX_HOLDING) return -1;
    // "white" and "black" may have handed the turn back to the side that
    // made the move; unmake takes back for the side not to move.
    b.sideToMove = otherColor(mover);
    unmake(b);
    // Unmake restores the key saved by make, which knows only the hands of
    // then; "holding" may have changed them since.
    b.hashKey = keyFromScratch(b);
    startMoveClock(b);
    retreatHashAge();
    return 0;
}

void announceResult(Color mated) {
    output(mated == WHITE ? "0-1 {Black Mates}\n" : "1-0 {White Mates}\n");
}

}  // namespace vantrel
