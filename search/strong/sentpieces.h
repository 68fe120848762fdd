// Bughouse sends a captured piece to the capturer's partner: it leaves this
// board and enters a hand on the other one. The net and the hand-written
// evaluation judge this board alone, so they see only the loss, and a search
// that trades or gives up pieces ignores what the other board gains. The
// strong style adds, at every node of a bughouse search, the value in hand of
// what the captures since the root sent to each team.
//
// Below a given root the term is a function of the position (the same board
// and hands mean the same pieces captured), so transpositions agree; the
// table keeps scores without it, for the next search's root differs.
#pragma once

#include "board/types.h"

namespace vantrel {
struct SearchWorker;
}

namespace vantrel::strong {

// Value in hand of the piece m, played on b, sends to the mover's partner:
// 0 under crazyhouse rules, where the capturer holds it.
int sentValue(const Board& b, Move m);

// What the search calls as it goes: at the root, before a move made at
// height, before a null move.
void sentAtRoot(SearchWorker& w);
void sentBeforeMove(SearchWorker& w, Move m, int height);
void sentBeforeNullMove(SearchWorker& w, int height);

// The side to move's share of what was sent at height, in centipawns.
int sentTerm(const SearchWorker& w, int height);

// A score of the table from the search's view at height and back: mate
// scores and the blockable mate stay as they are.
int sentIntoTable(int score, int term);
int sentFromTable(int score, int term);

}  // namespace vantrel::strong
