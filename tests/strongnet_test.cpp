// The strong style's network evaluation: the hidden sums brought from move
// to move must equal a recount after every kind of move a drop game has, a
// search with the net must keep them so at every node it evaluates, and the
// commands that load and choose the net must refuse what they cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/tables.h"
#include "engine/parameters.h"
#include "position/fen.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/netinputs.h"
#include "position/network.h"
#include "position/setup.h"
#include "search/root.h"
#include "search/searchcontrol.h"
#include "search/strong/builtinnet.h"
#include "search/strong/strongnet.h"
#include "search/strong/strongroot.h"
#include "search/worker.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Draws hidden weights, biases and output weights from one generator in a fixed order, so a seed
// stands for one net and a failure can be repeated. Biases come out between 65 and 175: a draw of
// -110 gives -110 / 2 + 120 = 65. There are 2 * hidden output weights because the score reads the
// hidden sums of both perspectives. The check before the return guards the callers, since sums
// that overflow 16 bits would make their comparisons meaningless.
Network randomNetwork(int hidden, unsigned seed) {
    std::mt19937 random(seed);
    // Weights as large as the 16-bit sums allow, so that sums go negative and clip.
    std::uniform_int_distribution<int> weight(-110, 110), output(-2000, 2000);
    Network n;
    n.inputs = NET_INPUTS;
    n.hidden = hidden;
    for (int i = 0; i < NET_INPUTS * hidden; ++i) n.hiddenWeights.push_back(std::int16_t(weight(random)));
    for (int j = 0; j < hidden; ++j) n.hiddenBiases.push_back(std::int16_t(weight(random) / 2 + 120));
    for (int j = 0; j < 2 * hidden; ++j) n.outputWeights.push_back(std::int16_t(output(random)));
    n.outputBias = 1000;
    EXPECT_TRUE(sumsFitIn16Bits(n));
    return n;
}

// What the random games have to have played for the comparison to count.
struct Seen {
    // Both variants add to one Seen. handCaptures and promotedCaptured grow in crazyhouse games
    // only, holdings in bughouse games only, so dropping either variant would leave a counter at
    // zero.
    int drops = 0, handCaptures = 0, promotions = 0, promotedCaptured = 0, castles = 0, enPassant = 0, holdings = 0;
};

// Slot 0 of the accumulators holds the sums before a move, slot 1 those after it. A ply carries
// slot 0 to slot 1 with updateAccumulators, compares the result with a recount of the new board,
// and copies slot 1 back to slot 0. Unless a holding arrives, slot 0 is not recounted during a
// game, so errors add up and show even when they began many moves earlier.
void playAndCompare(bool crazyhouse, unsigned seed, const Network& net, Seen& seen) {
    std::mt19937 random(seed);
    auto b = std::make_unique<Board>();
    auto incremental = std::make_unique<strong::NetAccumulators>();
    auto recount = std::make_unique<strong::NetAccumulators>();
    Move list[MOVE_LIST_CAPACITY];
    for (int game = 0; game < 40; ++game) {
        setupInitialPosition(*b);
        if (crazyhouse) useCrazyhouseRules(*b);
        else useBughouseRules(*b);
        strong::refreshAccumulators(net, *incremental, *b, 0);
        for (int ply = 0; ply < 150; ++ply) {
            if (!crazyhouse && ply % 7 == 3) {
                // A partner's capture arrives in a hand ("holding"): the next search starts afresh.
                const Color c = Color(random() % 2);
                const PieceType t = PieceType(PAWN + random() % 5);
                setHoldingCount(*b, c, t, std::min(MAX_HOLDING, b->holdings[c][t] + 1));
                // A changed hand is not a move, so updateAccumulators has no way to carry it.
                // Without this recount slot 0 would still describe the old hand and the next
                // comparison would fail.
                strong::refreshAccumulators(net, *incremental, *b, 0);
                ++seen.holdings;
            }
            const int n = legalMoves(*b, list);
            if (n == 0) break;
            // Drops and captures are preferred, so that hands fill and empty.
            Move m = list[random() % unsigned(n)];
            // Up to three more draws follow a quiet move. If a quarter of the list were drops and
            // captures, four draws would find one with probability 1 - (3/4)^4, about 68 percent.
            for (int tries = 0; tries < 3 && !isDrop(m) && b->pieceOn[moveTo(m)] == EMPTY; ++tries)
                m = list[random() % unsigned(n)];
            // En passant, castling and promotions are rare in random play: taken whenever they come.
            for (int i = 0; i < n; ++i) {
                const Move c = list[i];
                // Squares two files apart differ by 16, more than a single king step can give, so
                // that difference marks castling. A pawn may also be dropped on the en passant
                // square, hence the isDrop test.
                const bool special = movePromotion(c) != 0 ||
                                     (movePiece(c) == KING && std::abs(moveTo(c) - moveFrom(c)) == 16) ||
                                     (movePiece(c) == PAWN && !isDrop(c) && moveTo(c) == b->epSquare);
                // A later special move can replace an earlier one: with two in the list the second
                // is played half the time, the first a quarter, and the move drawn above a
                // quarter.
                if (special && random() % 2) m = c;
            }
            const int from = moveFrom(m), to = moveTo(m);
            // Counted before make, while the board still shows what stands on the target square.
            // En passant finds that square empty, so it does not count as a hand capture.
            seen.drops += isDrop(m);
            seen.promotions += movePromotion(m) != 0;
            seen.castles += movePiece(m) == KING && (to == from + 16 || to == from - 16);
            seen.enPassant += movePiece(m) == PAWN && to == b->epSquare && b->pieceOn[to] == EMPTY && !isDrop(m);
            seen.handCaptures += crazyhouse && b->pieceOn[to] != EMPTY;
            // A captured promoted piece enters the hand as a pawn, so the hand count that changes
            // is not that of the piece seen on the square.
            seen.promotedCaptured += crazyhouse && b->pieceOn[to] != EMPTY && (b->promoted & oneBit[to]) != 0;
            // The update takes the board as it stands before the move, so it has to precede make;
            // the recount needs the board after it.
            strong::updateAccumulators(net, *incremental, *b, m, 0);
            make(*b, m);
            strong::refreshAccumulators(net, *recount, *b, 0);
            // A failed assertion leaves only this function; the calling test carries on with its
            // next line.
            for (Color p : {WHITE, BLACK})
                ASSERT_TRUE(std::equal(recount->at(0, p), recount->at(0, p) + net.hidden, incremental->at(1, p)))
                    << (crazyhouse ? "crazyhouse" : "bughouse") << " game " << game << " ply " << ply
                    << " perspective " << p << " after " << fenOf(setupOf(*b));
            EXPECT_EQ(strong::networkScore(net, *incremental, *b, 1), netEvaluate(net, *b));
            // Copies both perspectives at once, which relies on black's sums lying directly behind
            // white's.
            std::copy(incremental->at(1, WHITE), incremental->at(1, WHITE) + 2 * net.hidden, incremental->at(0, WHITE));
        }
    }
}

// Tables and default parameters are set once for the suite. TearDown also runs after a failed
// assertion, and withdraws the net and the verify flag so that later tests in the same process do
// not search with them.
class StrongNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        buildTables();
        resetParameters();
    }
    void TearDown() override {
        strong::chooseNetwork(false);
        strong::networkRequest.verify = false;
        strong::takeNetworkRequest();
    }
};

TEST_F(StrongNetwork, SumsBroughtFromMoveToMoveEqualARecountOnEveryPly) {
    const Network net = randomNetwork(24, 11);
    Seen seen;
    playAndCompare(true, 1, net, seen);
    playAndCompare(false, 2, net, seen);
    // The games depend on the seeds and on the order of the legal move list. If a change there
    // leaves a counter at zero, the sums may still agree, but that kind of move has gone untested.
    EXPECT_GT(seen.drops, 0);
    EXPECT_GT(seen.handCaptures, 0);
    EXPECT_GT(seen.promotions, 0);
    EXPECT_GT(seen.promotedCaptured, 0);
    EXPECT_GT(seen.castles, 0);
    EXPECT_GT(seen.enPassant, 0);
    EXPECT_GT(seen.holdings, 0);
}

TEST_F(StrongNetwork, PlainAndVectorisedRoutinesGiveTheSameSumsAndScores) {
    // The choice of routine holds for the whole process, so it is remembered here and put back at
    // the end.
    const bool chosen = netVectorised();
    if (!chooseNetVectorised(true)) GTEST_SKIP() << "the processor has no AVX2";
    std::mt19937 random(4);
    auto b = std::make_unique<Board>();
    auto sums = std::make_unique<strong::NetAccumulators>();
    Move list[MOVE_LIST_CAPACITY];
    // 40 units leave a tail that fills no whole vector; 256 is the trainer's default.
    for (int hidden : {40, 256}) {
        // An AVX2 vector holds sixteen 16-bit sums: 40 units make two vectors and a tail of 8,
        // while 256 fill sixteen exactly.
        const Network net = randomNetwork(hidden, unsigned(hidden));
        std::vector<NetSum> sumsBy[2];
        int scoreBy[2];
        for (int game = 0; game < 5; ++game) {
            setupInitialPosition(*b);
            useCrazyhouseRules(*b);
            for (int ply = 0; ply < 80; ++ply) {
                const int n = legalMoves(*b, list);
                if (n == 0) break;
                const Move m = list[random() % unsigned(n)];
                // Both passes start from the same position and try the same move; unmake restores
                // the board for the second pass, and the move is played for good only after the
                // comparison. Index 0 keeps the plain results, index 1 the vectorised ones.
                for (bool vectorised : {false, true}) {
                    ASSERT_TRUE(chooseNetVectorised(vectorised));
                    strong::refreshAccumulators(net, *sums, *b, 0);
                    strong::updateAccumulators(net, *sums, *b, m, 0);
                    make(*b, m);
                    scoreBy[vectorised] = strong::networkScore(net, *sums, *b, 1);
                    unmake(*b);
                    sumsBy[vectorised].assign(sums->at(1, WHITE), sums->at(1, WHITE) + 2 * hidden);
                }
                ASSERT_EQ(sumsBy[0], sumsBy[1]) << "hidden " << hidden << " game " << game << " ply " << ply;
                ASSERT_EQ(scoreBy[0], scoreBy[1]) << "hidden " << hidden << " game " << game << " ply " << ply;
                make(*b, m);
            }
        }
    }
    chooseNetVectorised(chosen);
}

TEST_F(StrongNetwork, ASearchWithTheNetKeepsItsSumsAtEveryEvaluation) {
    const fs::path file = fs::temp_directory_path() / "vantrel-strongnet-test.net";
    std::string error;
    ASSERT_TRUE(saveNetwork(randomNetwork(32, 5), file.string(), error)) << error;
    ASSERT_TRUE(strong::loadNetworkFile(file.string(), error)) << error;
    fs::remove(file);
    ASSERT_TRUE(strong::chooseNetwork(true));
    // Set before the search starts, so that the worker compares its sums with a recount as it
    // evaluates and counts the outcome in netSums.
    strong::networkRequest.verify = true;
    // Both lines leave pieces in hand, so the search has drops to try: a pawn each after the
    // first, two pawns against a pawn and a knight after the second, where Black's king also
    // stands on f7.
    const char* games[] = {"e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 g1f3 c8f5",
                           "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5 f6d5 g5f7 e8f7"};
    for (const char* moves : games) {
        startTestGame(true);
        prepareSearch();
        std::string word;
        for (const char* p = moves;; ++p) {
            // The terminating zero ends a word just as a space does, so the last move is played
            // before the loop breaks.
            if (*p == ' ' || *p == 0) {
                make(GameBoard, moveFromText(GameBoard, word.c_str()));
                word.clear();
                if (*p == 0) break;
            } else {
                word += *p;
            }
        }
        copyBoard(GameBoard, SearchBoard);
        mainWorker.netSums.checked = mainWorker.netSums.mismatched = 0;
        int score = 0;
        const Move m = strongMoveAtDepth(6, score);
        EXPECT_TRUE(isMove(m)) << moves;
        // No mismatches would prove nothing if few sums had been checked, so a minimum is asked
        // for first.
        EXPECT_GT(mainWorker.netSums.checked, 1000u) << moves;
        EXPECT_EQ(mainWorker.netSums.mismatched, 0u) << moves;
    }
}

// Talks to a separate engine process. An empty reply means the command was accepted. The good file
// is loaded before the bad one, so the later choice and the game show that a refused file does not
// disturb the engine.
TEST(StrongNetworkCommands, LoadAndChooseOrRefuseKeepingTheOld) {
    EngineFolders folders;
    buildTables();
    std::string error;
    ASSERT_TRUE(saveNetwork(randomNetwork(8, 3), folders.work + "/good.net", error)) << error;
    EngineFolders::writeFile(folders.work, "bad.net", "VTRLNET but nothing after");
    EngineProcess engine(folders);
    engine.exchange("xboard\nprotover 2\n");
    // The built-in net is there to choose before any file is loaded.
    EXPECT_EQ(engine.exchange("evaluation network\n").find("Error"), std::string::npos);
    EXPECT_NE(engine.exchange("evaluation neural\n").find("Error (evaluation is classic or network)"),
              std::string::npos);
    EXPECT_NE(engine.exchange("evalfile " + folders.work + "/missing.net\n").find("No such file"), std::string::npos);
    EXPECT_EQ(engine.exchange("evalfile " + folders.work + "/good.net\n"), "");
    EXPECT_NE(engine.exchange("evalfile " + folders.work + "/bad.net\n").find("not a network file"),
              std::string::npos);
    // The good net is still there to choose, and a game is played with it.
    EXPECT_EQ(engine.exchange("evaluation network\n"), "");
    engine.send("variant crazyhouse\nstyle strong\nsd 4\ngo\n");
    EXPECT_TRUE(engine.waitFor("move ")) << engine.afterStartup();
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
TEST(StrongNetworkBuiltIn, TheEngineCarriesATrainedNet) {
    buildTables();
    Network net;
    std::string error;
    ASSERT_TRUE(readNetwork(strong::builtinNetworkData(), strong::builtinNetworkSize(), "built-in", NET_INPUTS, net,
                            error))
        << error;
    EXPECT_EQ(net.inputs, NET_INPUTS);
    // A trained net, not noise: the start is near level, a queen in hand is not.
    startTestGame(true);
    const int level = netEvaluate(net, GameBoard);
    EXPECT_LT(std::abs(level), 150);
    setHoldingCount(GameBoard, WHITE, QUEEN, 1);
    EXPECT_GT(netEvaluate(net, GameBoard), level + 300);
    // A damaged copy is refused, as a damaged file is.
    std::vector<unsigned char> bytes(strong::builtinNetworkData(),
                                     strong::builtinNetworkData() + strong::builtinNetworkSize());
    // One flipped bit in the middle leaves the length and both ends as they were, so the refusal
    // has to come from a check on the contents. The error begins with the name passed to
    // readNetwork.
    bytes[bytes.size() / 2] ^= 1;
    EXPECT_FALSE(readNetwork(bytes.data(), bytes.size(), "copy", NET_INPUTS, net, error));
    EXPECT_NE(error.find("copy: damaged"), std::string::npos) << error;
}

}  // namespace vantrel
