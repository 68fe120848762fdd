/*
 * Keeps a running total, counted for White, of what captures since the root sent to the partners.
 * Each move or null move fills entry height + 1 from entry height, so unmaking a move needs no
 * undo here.
 */
#include "search/strong/sentpieces.h"

#include "position/makeunmake.h"
#include "search/search.h"
#include "search/strong/pieceneeds.h"
#include "search/strong/strongtune.h"
#include "search/worker.h"

namespace vantrel::strong {

namespace {

PieceType victimOf(const Board& b, Move m) {
    const int to = moveTo(m);
    // An en passant victim does not stand on the target square; worthSent has already ruled out
    // pawn drops there.
    if (b.pieceOn[to] == EMPTY && movePiece(m) == PAWN && to == b.epSquare) return PAWN;
    return b.pieceOn[to];
}

int worthSent(const Board& b, Move m, const SentWorth& worth) {
    if (usesCrazyhouseRules(b) || isDrop(m)) return 0;
    const PieceType victim = victimOf(b, m);
    return victim == KING ? 0 : worth.value[b.sideToMove][victim];
}

constexpr SentWorth PLAIN_WORTH = sentWorthFor(0, WHITE);

}  // namespace

int sentValue(const Board& b, Move m) { return worthSent(b, m, PLAIN_WORTH); }

void sentAtRoot(SearchWorker& w) { w.strong.sent[0] = 0; }

// Must run before the move is made, while the victim is still on the board and sideToMove is the
// capturer. If White takes 100 and Black then 300, the entries run 0, 100, -200.
void sentBeforeMove(SearchWorker& w, Move m, int height) {
    const int value = worthSent(w.board, m, w.strong.sentWorth);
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

// A score of 250 with term 100 is stored as 150; read back where the term is -50, it becomes 100.
int sentIntoTable(int score, int term) { return judgesThePosition(score) ? score - term : score; }

int sentFromTable(int score, int term) { return judgesThePosition(score) ? score + term : score; }

}  // namespace vantrel::strong
