// Bughouse partners name the pieces that would mate on their board: which
// pieces those are, the words that carry them, what they make a capture cost
// in the search, and the talk between two engines.
#include <gtest/gtest.h>

#include <string>

#include "position/fen.h"
#include "position/makeunmake.h"
#include "search/strong/pieceneeds.h"
#include "search/strong/sentpieces.h"
#include "search/strong/strongsearch.h"
#include "search/strong/strongtune.h"
#include "search/worker.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"
#include "tests/rownames.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

using strong::PieceSet;

constexpr PieceSet set(std::initializer_list<PieceType> types) {
    PieceSet s = 0;
    for (PieceType t : types) s |= PieceSet(1u << t);
    return s;
}

struct MateCase {
    const char* what;
    const char* fen;  // the side to move is the one that would receive the piece
    PieceSet mating;
};

const MateCase MATE_CASES[] = {
    {"back rank: a rook or a queen on the eighth", "6k1/5ppp/8/8/8/8/5PPP/6K1[] w - - 0 1", set({ROOK, QUEEN})},
    {"the defender's pawn in hand cannot block on the eighth", "6k1/5ppp/8/8/8/8/5PPP/6K1[p] w - - 0 1",
     set({ROOK, QUEEN})},
    {"the defender's knight in hand blocks", "6k1/5ppp/8/8/8/8/5PPP/6K1[n] w - - 0 1", 0},
    {"a piece already in hand is no news", "6k1/5ppp/8/8/8/8/5PPP/6K1[R] w - - 0 1", set({QUEEN})},
    {"a knight next to a smothered king", "6rk/6pp/8/8/8/8/5PPP/6K1[] w - - 0 1", set({KNIGHT})},
    {"the start position has none", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", 0},
};

class PiecesThatWouldMate : public testing::TestWithParam<MateCase> {};

TEST_P(PiecesThatWouldMate, AreTheDropsThatLeaveNoLegalMove) {
    const MateCase& c = GetParam();
    startTestGame(false);
    PositionSetup setup;
    ASSERT_EQ(readFen(c.fen, setup), nullptr);
    ASSERT_EQ(setPosition(GameBoard, setup), nullptr);
    const std::string before = fenOf(setupOf(GameBoard));
    EXPECT_EQ(strong::piecesThatWouldMate(GameBoard), c.mating) << c.what;
    EXPECT_EQ(fenOf(setupOf(GameBoard)), before) << "the board asked about is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Bughouse, PiecesThatWouldMate, testing::ValuesIn(MATE_CASES),
                         [](const auto& row) { return rowName(row.param.what, row.index); });

TEST(PieceSetText, ReadsBackWhatItWritesAndRefusesOtherWords) {
    for (PieceSet s : {PieceSet(0), set({QUEEN}), set({PAWN, KNIGHT, BISHOP, ROOK, QUEEN})}) {
        char word[8];
        strong::pieceSetText(s, word);
        PieceSet read = 99;
        EXPECT_TRUE(strong::readPieceSetText(word, read)) << word;
        EXPECT_EQ(read, s) << word;
    }
    char word[8];
    strong::pieceSetText(set({QUEEN, ROOK}), word);
    EXPECT_STREQ(word, "-qr");
    PieceSet read = 0;
    EXPECT_TRUE(strong::readPieceSetText("-NQ", read));
    EXPECT_EQ(read, set({KNIGHT, QUEEN}));
    // Other programs' piece talk, and words that only begin like it, leave the set alone.
    for (const char* other : {"---trades", "-k", "+q", "--", "q", "-q!", ""}) {
        read = set({PAWN});
        EXPECT_FALSE(strong::readPieceSetText(other, read)) << other;
        EXPECT_EQ(read, set({PAWN})) << other;
    }
}

TEST(KeptPieces, CostMoreOnlyWhenTheOpponentCapturesThem) {
    const strong::SentWorth worth = strong::sentWorthFor(set({QUEEN}), WHITE);
    const auto plain = [](PieceType t) { return strong::HAND_VALUE[t] * strong::SENT_WEIGHT / 100; };
    EXPECT_EQ(worth.value[BLACK][QUEEN], plain(QUEEN) + strong::KEPT_PIECE_EXTRA);
    EXPECT_EQ(worth.value[WHITE][QUEEN], plain(QUEEN));
    EXPECT_EQ(worth.value[BLACK][ROOK], plain(ROOK));

    // The search's running sum takes the partner's request at the root.
    startTestGame(false);
    prepareSearch();
    setupSearchPosition("wKg1 wQd1 wNe4 bKg8 bRd8 bNf6", BLACK, false);
    SearchWorker& w = mainWorker;
    w.board.engineColor = WHITE;
    strong::partnerKeeps = set({QUEEN});
    strong::sentWorthAtRoot(w);
    strong::partnerKeeps = 0;
    strong::prepareStrongRoot(w);
    // The rook takes the kept queen with check, two quiet moves, the knight takes a knight.
    const char* line[] = {"d8d1", "g1h2", "g8h8", "e4f6"};
    for (int h = 0; h < 4; ++h) {
        const Move m = moveFromText(w.board, line[h]);
        strong::sentBeforeMove(w, m, h);
        make(w.board, m);
    }
    const int white = -(plain(QUEEN) + strong::KEPT_PIECE_EXTRA) + plain(KNIGHT);
    EXPECT_EQ(strong::sentTerm(w, 4), -white);  // black to move
}

// The engine tells its partner the pieces that would mate it, each change
// once, and takes in the partner's own request without a reply.
TEST(PartnerPieces, AreToldWhenTheyChangeAndTakenInSilently) {
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.exchange("xboard\nprotover 2\nnew\nvariant bughouse\nstyle strong\nforce\n");
    for (const char* request : {"ptell -q\n", "ptell -\n"})
        EXPECT_EQ(engine.exchange(request), "") << request;
    // The engine plays black; white, to move, would mate with a rook or a queen in hand.
    engine.send("setboard 6k1/5ppp/8/8/8/8/5PPP/6K1[] w - - 0 1\nplayother\n");
    const std::string told = engine.takeUntil("tellics ptell -qr\n");
    EXPECT_EQ(told.find("<timeout>"), std::string::npos) << told;
    // A knight in its own hand blocks either drop: the danger is over, and that is told too.
    engine.send("holding [] [n]\n");
    const std::string over = engine.takeUntil("tellics ptell -\n");
    EXPECT_EQ(over.find("<timeout>"), std::string::npos) << over;
    // Nothing changed since: nothing more is told.
    EXPECT_EQ(engine.exchange("\n"), "");
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
}  // namespace vantrel
