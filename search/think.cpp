#include "search/think.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "board/history.h"
#include "position/legal.h"
#include "position/setup.h"
#include "search/bughouseclock.h"
#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/idle.h"
#include "search/partnerverdict.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/strong/strongroot.h"
#include "search/strong/strongsearch.h"
#include "search/threads.h"
#include "search/timecap.h"

namespace vantrel {

namespace {

// The game position a search started from, holdings aside: in bughouse the
// partner's pieces may arrive during the search without making its move stale.
struct PositionSnapshot {
    int ply;
    Color sideToMove;
    Bitboard occupied[2];
    std::int32_t pieceOn[64];
    std::uint8_t castleRights[2][2];
    int epSquare;
};

PositionSnapshot snapshotOf(const Board& b) {
    PositionSnapshot s{};
    s.ply = b.ply;
    s.sideToMove = b.sideToMove;
    std::memcpy(s.occupied, b.occupied, sizeof s.occupied);
    std::memcpy(s.pieceOn, b.pieceOn, sizeof s.pieceOn);
    std::memcpy(s.castleRights, b.castleRights, sizeof s.castleRights);
    s.epSquare = b.epSquare;
    return s;
}

bool samePosition(const PositionSnapshot& a, const PositionSnapshot& b) {
    return a.ply == b.ply && a.sideToMove == b.sideToMove && a.epSquare == b.epSquare &&
           std::memcmp(a.occupied, b.occupied, sizeof a.occupied) == 0 &&
           std::memcmp(a.pieceOn, b.pieceOn, sizeof a.pieceOn) == 0 &&
           std::memcmp(a.castleRights, b.castleRights, sizeof a.castleRights) == 0;
}


// What one think has told and found so far, for the decisions of its later searches.
struct ThinkRecord {
    bool askedSit = false;
    int askDepth = 0;
    int deepest = 0;  // iterations of the deepest search of this position
    Move deepestMove = MOVE_END;
};
ThinkRecord thinkRecord;

// Nothing ends a wait but news, or the engine's clock.
bool clockAllowsWaiting() { return !waitingMustEnd(); }

// The search's move needs a piece the game does not have (or there is no
// move at all): name it to the partner once, then wait for news and search
// again. A search without any legal move has already waited for a command,
// which may have brought the piece: it searches again at once.
void waitForPiece(Move move, int score, bool alreadyWaited) {
    PartnerState& p = partnerState;
    if (p.sitAnnounced == 0) {
        char text[64];
        moveToText(move, text);
        // With no legal move at all there is no move to name.
        if (!isMove(move)) std::snprintf(text, sizeof text, "no legal move");
        if (score > DECISIVE_SCORE) std::strncat(text, " with mate", sizeof text - std::strlen(text) - 1);
        char line[1100];
        std::snprintf(line, sizeof line,
                      "tellics ptell sitting (%s). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move .\n",
                      text);
        partnerTell(line);
        p.sitAnnounced = 1;
    }
    if (!alreadyWaited && !waitForCommandWhile(clockAllowsWaiting)) partnerTell(CLOCK_IS_LOW_TELL);
    searchControl.thinkAgain = 1;
    resumeMoveClock(GameBoard);
}

bool matedWaitGoesOn() {
    return searchControl.thinkAgain == 0 && partnerState.sitting == 1 && !waitingMustEnd();
}

// What a bughouse search result means for the partner.
void bughouseDecisions(Move move, int score) {
    PartnerState& p = partnerState;
    ThinkRecord& r = thinkRecord;
    PartnerSituation situation;
    situation.score = score;
    situation.movePlayable = isLegalMove(GameBoard, move);
    situation.anyLegalMove = isMove(move);
    situation.depth = rootState.completedIterations;
    situation.sitting = p.sitting;
    situation.partnerSitting = p.partnerSitting;
    situation.askedPartnerToSit = p.askedPartnerToSit;
    situation.partnerDead = partnerNews.partnerDead;
    situation.askedSitThisThink = r.askedSit;
    situation.askDepth = r.askDepth;
    situation.mayWait = !waitingMustEnd();
    const PartnerDecision d = decideForPartner(situation);

    if (d.waitForPiece) waitForPiece(move, score, rootState.waitedForInput);
    if (d.searchAgainAtOnce) searchControl.thinkAgain = 1;
    if (d.tellOk) {
        partnerTell("tellics ptell go (I am ok)\n");
        p.askedPartnerToSit = 0;
    }
    if (d.tellMatedPartnerGo) {
        partnerTell("tellics ptell go\n");
        partnerNews.partnerDead = 0;
    }
    if (d.sitMated) {
        partnerTell("tellics ptell sitting (I am mated)\ntellics ptell go\n");
        p.sitting = 1;
        idleWhile(matedWaitGoesOn);
        if (p.sitting == 1 && waitingMustEnd()) endSittingForTheClock();
    } else if (d.askToSit) {
        searchControl.thinkAgain = 1;
        resumeMoveClock(GameBoard);
        partnerTell("tellics ptell sit (I am in trouble)\n");
        p.partnerSitting = 1;
        p.askedPartnerToSit = 1;
        r.askedSit = true;
        r.askDepth = rootState.completedIterations;
    }
}

// The search that follows a request to sit judges without the partner's
// pieces, may stop at its first mate score and has only what the clock's cap
// leaves of the turn; when it got less deep, the move played comes from the
// deepest search of the same position.
void rememberDeepest(Move move) {
    ThinkRecord& r = thinkRecord;
    if (rootState.completedIterations > r.deepest && isMove(move)) {
        r.deepest = rootState.completedIterations;
        r.deepestMove = move;
    }
}

void preferTheDeepestSearch(Move& outMove) {
    const ThinkRecord& r = thinkRecord;
    if (rootState.completedIterations < r.deepest && isLegalMove(GameBoard, r.deepestMove)) outMove = r.deepestMove;
}

SearchResult thinkResult;

}  // namespace

void openTurnSearch() {
    SearchCounters& c = searchCounters;
    searchTotals.totalNodes += c.nodeCount;
    searchTotals.totalQuiesces += c.quiesceCount;
    searchControl.ponderingNow = 0;
    c.nodeCount = c.quiesceCount = c.quiesceMoves = 0;
    c.hashHits = c.hashFill = 0;
    c.selDepth = 0;
}

void searchGameBoard(Move& outMove, SearchResult& result) {
    // The one place where the style chooses the search.
    if (gameState.strongStyle == 1) strong::strongRootSearch(outMove, result);
    else rootSearch(32, outMove, result);
}

void closeTurnSearch() {
    pollInput();
    ageHistory();
    strong::ageStrongHistory();
    ageHelperHistories();
    clearMoveTimeCap();
}

void think(Move& outMove) {
    openTurnSearch();

    PositionSnapshot searched{};
    thinkRecord = ThinkRecord{};
    for (;;) {
        copyBoard(GameBoard, SearchBoard);
        const PositionSnapshot now = snapshotOf(GameBoard);
        // A search of another position has nothing to say about this one.
        if (!samePosition(searched, now)) thinkRecord.deepest = 0;
        searched = now;
        partnerState.partnerMove |= MOVE_END;
        searchControl.moveNow = 0;
        searchControl.thinkAgain = 0;
        searchControl.stopSearch = 0;
        partnerState.partnerSaidGo = 0;

        searchGameBoard(outMove, thinkResult);
        if (gameState.crazyhouseMode == 0) {
            rememberDeepest(outMove);
            bughouseDecisions(outMove, thinkResult.score);
        }

        if (searchControl.thinkAgain == 0) break;
        if (isLegalMove(GameBoard, partnerState.partnerMove) || searchControl.moveNow == 1) break;
    }

    if (gameState.crazyhouseMode == 0) {
        preferTheDeepestSearch(outMove);
        partnerState.sitting = 0;
        partnerState.sitAnnounced = 0;
        if (partnerState.askedPartnerToSit == 1) partnerState.partnerSitting = 0;
    }
    closeTurnSearch();

    // A take-back or a new game during the search leaves its move without a position.
    if (!samePosition(searched, snapshotOf(GameBoard)) || GameBoard.sideToMove != GameBoard.engineColor)
        outMove |= MOVE_END;
}

namespace {

struct PonderState {
    Move moves[MOVE_LIST_CAPACITY];
    int scores[MOVE_LIST_CAPACITY];
    std::uint64_t key = 0;  // of the position pondered on
    int ranked = 0;         // an iteration has sorted the moves
};
PonderState ponderState;

void sortPonderMoves(int n) {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < n; ++i)
            if (ponderState.scores[i + 1] > ponderState.scores[i]) {
                std::swap(ponderState.scores[i], ponderState.scores[i + 1]);
                std::swap(ponderState.moves[i], ponderState.moves[i + 1]);
                swapped = true;
            }
    }
}

// Pondering again would only repeat the finished iterations.
bool opponentStillToMove() {
    return GameBoard.sideToMove != GameBoard.engineColor && gameState.gameInProgress == 1 &&
           gameState.forceMode == 0 && gameState.analyzeMode == 0 && gameState.ponderEnabled == 1 &&
           gameState.crazyhouseMode == 1;
}

}  // namespace

void ponder() {
    Board& b = SearchBoard;
    SearchState& s = searchState;
    searchControl.ponderingNow = 1;
    copyBoard(GameBoard, b);
    b.inCheckAt[b.ply] = 0;
    searchControl.stopSearch = 0;
    s.iteration = 1;
    searchControl.moveTimeBudget = NO_TIME_LIMIT_MS;
    clearMoveTimeCap();
    if (gameState.strongStyle == 1) {
        strong::strongPonder();
        searchControl.ponderingNow = 0;
        outputThinking("\n");
        if (searchControl.stopSearch == 0) idleWhile(opponentStillToMove);
        return;
    }

    Move* moves = ponderState.moves;
    int* scores = ponderState.scores;
    ponderState.key = b.hashKey;
    ponderState.ranked = 0;
    const int n = legalMoves(b, moves);
    if (n == 0) {
        // Nothing to ponder on; the status line then names no move.
        moves[0] = MOVE_END;
        scores[0] = 0;
    }

    int reduction = 0;
    while (searchControl.stopSearch == 0 && s.iteration < 32) {
        if (s.iteration > 5) sendPonderingLine(moves[0], scores[0], s.iteration, s.iteration + reduction / 4);
        reduction = 0;
        bool stopped = false;
        for (int i = 0; i < n; ++i) {
            // A move that scores far above what the next one scored last time
            // makes the rest of the list less likely to matter.
            if (i > 0 && s.iteration > 3 && scores[i - 1] > scores[i] + 80) reduction -= 4;
            make(b, moves[i]);
            scores[i] = -search(-INFINITE_SCORE, INFINITE_SCORE, depthTable[s.iteration - 1] + reduction, 1, 1);
            unmake(b);
            if (searchControl.stopSearch) {
                stopped = true;
                break;
            }
        }
        if (stopped) break;
        sortPonderMoves(n);
        ponderState.ranked = n > 0;
        ++s.iteration;
    }

    searchControl.ponderingNow = 0;
    outputThinking("\n");
    if (s.iteration >= 32) idleWhile(opponentStillToMove);
}

Move ponderedMove() {
    if (!ponderState.ranked || ponderState.key != GameBoard.hashKey) return MOVE_END;
    return ponderState.moves[0];
}

}  // namespace vantrel
