#include "search/strong/sentpieces.h"

#include "position/makeunmake.h"
#include "search/search.h"
#include "search/strong/strongtune.h"
#include "search/worker.h"

namespace vantrel::strong {

int sentValue(const Board& b, Move m) {
    if (usesCrazyhouseRules(b) || isDrop(m)) return 0;
    const int to = moveTo(m);
    PieceType victim = b.pieceOn[to];
    if (victim == EMPTY && movePiece(m) == PAWN && to == b.epSquare) victim = PAWN;
    return victim == KING ? 0 : HAND_VALUE[victim] * SENT_WEIGHT / 100;
}

void sentAtRoot(SearchWorker& w) { w.strong.sent[0] = 0; }

void sentBeforeMove(SearchWorker& w, Move m, int height) {
    const int value = sentValue(w.board, m);
    w.strong.sent[height + 1] = w.strong.sent[height] + (w.board.sideToMove == WHITE ? value : -value);
}

void sentBeforeNullMove(SearchWorker& w, int height) { w.strong.sent[height + 1] = w.strong.sent[height]; }

int sentTerm(const SearchWorker& w, int height) {
    const int white = w.strong.sent[height];
    return w.board.sideToMove == WHITE ? white : -white;
}

namespace {
// Mates and the blockable mate, which the search tells by its exact value, stay as they are.
bool judgesThePosition(int score) {
    return score > -DECISIVE_SCORE && score < DECISIVE_SCORE && score != BLOCKABLE_MATE_SCORE;
}
}  // namespace

int sentIntoTable(int score, int term) { return judgesThePosition(score) ? score - term : score; }

int sentFromTable(int score, int term) { return judgesThePosition(score) ? score + term : score; }

}  // namespace vantrel::strong
