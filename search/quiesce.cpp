#include "search/quiesce.h"

#include "board/attacks.h"
#include "board/movegen.h"
#include "position/eval.h"
#include "position/exchange.h"
#include "search/gamestate.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/worker.h"

namespace vantrel {

int quiesce(int alpha, int beta, int height) { return quiesce(mainWorker, alpha, beta, height); }

int quiesce(SearchWorker& w, int alpha, int beta, int height) {
    Board& b = w.board;
    // After a stop every value is thrown away, so the cheapest one will do.
    if (searchControl.stopSearch) return eval(b, partnerFeed());
    // The parent negates this to -32000, which never beats its stand pat.
    if (inCheck(b, otherColor(b.sideToMove))) return INFINITE_SCORE;
    if (height > w.counters.selDepth) w.counters.selDepth = height;
    if (height >= MAX_HEIGHT) return eval(b, partnerFeed());

    Move* list = w.stacks.moveStack[height];
    if (generateCaptures(b, list) == 0) return eval(b, partnerFeed());
    ++w.counters.quiesceCount;

    // Standing pat is allowed even in check: quiescence never claims a mate.
    int best = eval(b, partnerFeed());
    // A stand pat that already refutes would be returned before the first
    // capture is made, so the captures need no ordering then. (The ordering's
    // note of the best exchange at this ply is read only at nodes of the main
    // search, which make their own.)
    if (best >= beta) return best;
    const Move* end = orderCaptures(b, list);
    for (const Move* m = list; m < end; ++m) {
        if (best >= beta) return best;
        if (best > alpha) alpha = best;
        make(b, *m);
        ++w.counters.quiesceMoves;
        const int score = -quiesce(w, -beta, -alpha, height + 1);
        unmake(b);
        if (score > best) best = score;
    }
    return best;
}

}  // namespace vantrel
