// Bughouse captures send their pieces to the partners: the strong search
// counts what its line sent to each team, and the table keeps scores without it.
#include <gtest/gtest.h>

#include "position/makeunmake.h"
#include "search/search.h"
#include "search/strong/sentpieces.h"
#include "search/strong/strongsearch.h"
#include "search/strong/strongtune.h"
#include "search/worker.h"
#include "tests/boardfixture.h"
#include "tests/rownames.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

int handValue(PieceType t) { return strong::HAND_VALUE[t] * strong::SENT_WEIGHT / 100; }

struct SentCase {
    const char* what;
    const char* pieces;
    Color side;
    bool crazyhouse;
    const char* before;  // a move played first, or nullptr
    const char* move;
    int sent;
};

const SentCase SENT_CASES[] = {
    {"rook takes a knight", "wKg1 wRd1 bKg8 bNd5", WHITE, false, nullptr, "d1d5", handValue(KNIGHT)},
    {"en passant takes a pawn from an empty square", "wKg1 wPe5 bKg8 bPd7", BLACK, false, "d7d5", "e5d6",
     handValue(PAWN)},
    {"a quiet move sends nothing", "wKg1 wRd1 bKg8 bNd5", WHITE, false, nullptr, "d1d2", 0},
    {"crazyhouse keeps the piece in the capturer's hand", "wKg1 wRd1 bKg8 bNd5", WHITE, true, nullptr, "d1d5", 0},
};

class SentPieces : public testing::TestWithParam<SentCase> {};

TEST_P(SentPieces, ValueWhatTheCaptureSends) {
    const SentCase& c = GetParam();
    startTestGame(c.crazyhouse);
    prepareSearch();
    setupSearchPosition(c.pieces, c.side, c.crazyhouse);
    if (c.before) make(SearchBoard, moveFromText(SearchBoard, c.before));
    EXPECT_EQ(strong::sentValue(SearchBoard, moveFromText(SearchBoard, c.move)), c.sent) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Strong, SentPieces, testing::ValuesIn(SENT_CASES),
                         [](const auto& row) { return rowName(row.param.what, row.index); });

TEST(SentPieces, EachTeamsShareFollowsTheLineAndItsNullMoves) {
    startTestGame(false);
    prepareSearch();
    setupSearchPosition("wKg1 wRd1 wBb3 bKg8 bNd5 bPc4", WHITE, false);
    SearchWorker& w = mainWorker;
    strong::prepareStrongRoot(w);
    const char* line[] = {"d1d5", "c4b3"};  // the rook takes a knight, a pawn takes the bishop
    const int whiteShare[] = {handValue(KNIGHT), handValue(KNIGHT) - handValue(BISHOP)};
    for (int h = 0; h < 2; ++h) {
        const Move m = moveFromText(w.board, line[h]);
        strong::sentBeforeMove(w, m, h);
        make(w.board, m);
        // The side to move's share: black's after the first capture, white's after the second.
        EXPECT_EQ(strong::sentTerm(w, h + 1), h == 0 ? -whiteShare[0] : whiteShare[1]) << line[h];
    }
    strong::sentBeforeNullMove(w, 2);
    makeNullMove(w.board);
    EXPECT_EQ(strong::sentTerm(w, 3), -whiteShare[1]);
    // A new root starts from nothing.
    strong::prepareStrongRoot(w);
    EXPECT_EQ(strong::sentTerm(w, 0), 0);
}

TEST(SentPieces, TheTableKeepsScoresWithoutThemAndMatesUntouched) {
    for (int score : {0, 350, -1200, DECISIVE_SCORE - 1}) {
        const int stored = strong::sentIntoTable(score, 140);
        EXPECT_EQ(stored, score - 140);
        EXPECT_EQ(strong::sentFromTable(stored, 140), score);
        // Read below a root whose line sent other pieces.
        EXPECT_EQ(strong::sentFromTable(stored, -260), score - 400);
    }
    for (int mate : {MATE_SCORE - 30, -MATE_SCORE + 50, BLOCKABLE_MATE_SCORE}) {
        EXPECT_EQ(strong::sentIntoTable(mate, 140), mate);
        EXPECT_EQ(strong::sentFromTable(mate, 140), mate);
    }
}

}  // namespace
}  // namespace vantrel
