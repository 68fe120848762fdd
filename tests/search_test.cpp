#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/random.h"
#include "engine/parameters.h"
#include "position/eval.h"
#include "position/legal.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/movecheck.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/think.h"
#include "tests/boardfixture.h"
#include "tests/rownames.h"
#include "tests/searchfixture.h"

// Counts every heap allocation of the test binary, C and C++ alike (operator
// new ends in malloc), so a test can show that a whole think allocates
// nothing. The sanitizers bring their own allocator, so there it stays out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_COUNTS_ALLOCATIONS 0
#else
#define VANTREL_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocationCount{0};
}  // namespace

#if VANTREL_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* malloc(std::size_t size) {
    ++allocationCount;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++allocationCount;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    ++allocationCount;
    return __libc_realloc(p, size);
}
}
#endif

namespace vantrel {
namespace {

Board scratch;
std::vector<int>* volatile keepAlive = nullptr;

// The static evaluation of SearchBoard after one move, from the mover's view.
int evalAfter(const char* move) {
    copyBoard(SearchBoard, scratch);
    make(scratch, moveFromText(scratch, move));
    return -eval(scratch, partnerFeed());
}

// ---------------------------------------------------------------- quiescence

struct QuiesceCase {
    const char* name;
    const char* pieces;
    Color side;
    const char* capture;  // the capture the result rests on, or nullptr for the stand pat
    std::uint64_t quiesceNodes;
};

const QuiesceCase QUIESCE_CASES[] = {
    {"pawn takes a hanging queen", "wKe1 wPd4 bKe8 bQe5", WHITE, "d4e5", 1},
    {"even exchange is not searched", "wKe1 wNc3 bKe8 bNd5 bPe6", WHITE, nullptr, 1},
    {"a pinned capturer is refused", "wKe1 wNe2 bKa8 bRe8 bQd4", WHITE, nullptr, 1},
    {"in check with only an illegal capture: stand pat, no mate", "wKa1 wQd7 wRd1 bKe8", BLACK, nullptr, 1},
    {"only a losing capture still counts as a node", "wKe1 wQd1 bKe8 bPd6 bPe7", WHITE, nullptr, 1},
    {"no capture at all counts nothing", "wKe1 wPa2 bKe8 bPh7", WHITE, nullptr, 0},
};

class Quiesce : public ::testing::TestWithParam<QuiesceCase> {};

TEST_P(Quiesce, ScoresWinningCapturesOrStandsPat) {
    const QuiesceCase& c = GetParam();
    setupSearchPosition(c.pieces, c.side, true);
    prepareSearch();
    const int expected = c.capture ? evalAfter(c.capture) : eval(SearchBoard, partnerFeed());
    EXPECT_EQ(quiesce(-INFINITE_SCORE, INFINITE_SCORE, 1), expected);
    EXPECT_EQ(searchCounters.quiesceCount, c.quiesceNodes);
    EXPECT_TRUE(boardIsConsistent(SearchBoard));
}

INSTANTIATE_TEST_SUITE_P(Cases, Quiesce, ::testing::ValuesIn(QUIESCE_CASES),
                         [](const auto& row) { return vantrel::rowName(row.param.name, row.index); });

TEST(QuiesceWindow, StandPatAtBetaReturnsWithoutCapturing) {
    setupSearchPosition("wKe1 wPd4 bKe8 bQe5", WHITE, true);
    prepareSearch();
    const int standPat = eval(SearchBoard, partnerFeed());
    EXPECT_EQ(quiesce(standPat - 50, standPat, 1), standPat);
    EXPECT_LT(standPat, evalAfter("d4e5"));
}

// ---------------------------------------------------------------- search

// Children of the node searched at height h: the records at height h + 1.
std::vector<NodeRecord> childrenAt(int height) {
    std::vector<NodeRecord> out;
    for (int i = 0; i < recordedNodeCount(); ++i)
        if (recordedNode(i).height == height + 1) out.push_back(recordedNode(i));
    return out;
}

struct NullMoveCase {
    int nullreduct, depth, noNull;
    bool nullSearched;
    int nullDepth;
};

const NullMoveCase NULL_MOVE_CASES[] = {
    {2, 16, 0, true, 4},   // 16 - 8 - 4
    {1, 16, 0, true, 8},
    {3, 20, 0, true, 4},
    {0, 16, 0, false, 0},  // switched off
    {2, 12, 0, false, 0},  // not a full-width node
    {2, 16, 1, false, 0},  // below another null move
};

class NullMove : public ::testing::TestWithParam<NullMoveCase> {};

TEST_P(NullMove, DepthAndWindow) {
    const NullMoveCase& c = GetParam();
    // Close enough that no stand pat or null move ends the node before its
    // moves; Rxa5 gives even the shallow node a move to search.
    setupSearchPosition("wKe1 wRa1 wPb2 bKe8 bRh8 bPg7 bNa5", WHITE, true);
    prepareSearch();
    searchParams.nullreduct = c.nullreduct;
    startRecordingNodes();
    search(-1000, 1000, c.depth, 1, c.noNull);
    stopRecordingNodes();
    ASSERT_GE(recordedNodeCount(), 2);
    const NodeRecord& first = recordedNode(1);
    EXPECT_EQ(first.height, 2);
    if (c.nullSearched) {
        EXPECT_EQ(first.noNull, 1);
        EXPECT_EQ(first.depth, c.nullDepth);
        EXPECT_EQ(first.alpha, -1000);
        EXPECT_EQ(first.beta, -999);
    } else {
        for (const NodeRecord& r : childrenAt(1)) EXPECT_EQ(r.noNull, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NullMove, ::testing::ValuesIn(NULL_MOVE_CASES),
                         [](const auto& row) { return vantrel::rowName("reduct " + std::to_string(row.param.nullreduct) + " depth " + std::to_string(row.param.depth) + " nonull " + std::to_string(row.param.noNull), row.index); });

struct CheckExtensionCase {
    const char* name;
    const char* pieces;  // white to move, in check
    int height;
    bool hashMoveIsTheReply;
    int childDepth;  // for a node of depth 8 in iteration 5
    int children;
};

const CheckExtensionCase CHECK_EXTENSION_CASES[] = {
    // Bh6-c1 is the only evasion: -4 + 3 (check) + 2 (single reply).
    {"single reply at height 1", "wKa1 wBh6 bKh8 bRh1 bRh2", 1, false, 9, 1},
    {"single reply at height 9", "wKa1 wBh6 bKh8 bRh1 bRh2", 9, false, 9, 1},
    // 10 >= 2 * 5: no check extension, the single reply still counts.
    {"single reply at height 10", "wKa1 wBh6 bKh8 bRh1 bRh2", 10, false, 6, 1},
    // The hash move and its copy in the list make two entries, still one reply.
    {"single reply given by the hash move", "wKa1 wBh6 bKh8 bRh1 bRh2", 1, true, 9, 1},
    // Nb1 and Nd1: no single-reply extension.
    {"two replies at height 1", "wKa1 wNc3 bKh8 bRh1 bRh2", 1, false, 7, 2},
};

class CheckExtension : public ::testing::TestWithParam<CheckExtensionCase> {};

TEST_P(CheckExtension, EvasionDepth) {
    const CheckExtensionCase& c = GetParam();
    setupSearchPosition(c.pieces, WHITE, true);
    prepareSearch();
    searchState.iteration = 5;
    if (c.hashMoveIsTheReply) storeHash(SearchBoard, 0, moveFromText(SearchBoard, "h6c1"), 0, -1, 1);
    startRecordingNodes();
    search(-100, 100, 8, c.height, 0);
    stopRecordingNodes();
    const std::vector<NodeRecord> children = childrenAt(c.height);
    ASSERT_EQ(int(children.size()), c.children);
    for (const NodeRecord& r : children) EXPECT_EQ(r.depth, c.childDepth);
    EXPECT_TRUE(boardIsConsistent(SearchBoard));
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckExtension, ::testing::ValuesIn(CHECK_EXTENSION_CASES),
                         [](const auto& test) {
                             std::string name = test.param.name;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

TEST(QuietReduction, OnlyMovesThatCheckOrThreatenKeepTheirDepth) {
    // The black knight on b5 is undefended: a4 and Rh5 attack it.
    setupSearchPosition("wKe1 wRh1 wPa2 bKe8 bNb5", WHITE, true);
    prepareSearch();
    searchParams.nullreduct = 0;
    startRecordingNodes();
    search(-INFINITE_SCORE, INFINITE_SCORE, 16, 1, 0);
    stopRecordingNodes();
    const struct {
        const char* move;
        int depth;
    } expected[] = {
        {"a2a3", 10},  // 16 - 4 - 2: neither check nor threat
        {"e1d1", 10},
        {"a2a4", 12},  // attacks the knight
        {"h1h5", 12},  // attacks the knight along the rank
        {"h1h8", 12},  // check
    };
    const std::vector<NodeRecord> children = childrenAt(1);
    for (const auto& e : expected) {
        const Move m = moveFromText(SearchBoard, e.move);
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](const NodeRecord& r) { return r.lastMove == m; });
        ASSERT_NE(found, children.end()) << e.move;
        EXPECT_EQ(found->depth, e.depth) << e.move;
    }
}

struct NoMoveCase {
    const char* name;
    const char* pieces;  // black to move, without a legal move
    bool crazyhouse;
    int whitePawnsInHand;
    int partnerSitting, partnerSaidGo;
    int score;
};

const NoMoveCase NO_MOVE_CASES[] = {
    {"crazyhouse stalemate counts as mate", "wKc7 wQb6 bKa8", true, 0, 0, 0, -29990},
    {"bughouse stalemate waits for a piece", "wKc7 wQb6 bKa8", false, 0, 0, 0, -18000},
    // 200 (no rook) + 192 (no knight) - 30000 + 10.
    {"bughouse queen mate", "wKf6 wQg7 bKh8", false, 1, 0, 0, -29598},
    {"bughouse queen mate, partner sitting", "wKf6 wQg7 bKh8", false, 1, 1, 0, -29990},
    {"bughouse queen mate, partner said go", "wKf6 wQg7 bKh8", false, 1, 0, 1, -29990},
    {"crazyhouse queen mate", "wKf6 wQg7 bKh8", true, 1, 0, 0, -29990},
    {"bughouse rook check from afar", "wKc1 wRh8 wRg7 bKa8", false, 0, 0, 0, -18000},
    {"crazyhouse rook check from afar", "wKc1 wRh8 wRg7 bKa8", true, 0, 0, 0, -29990},
    // A knight check no drop can block: 200 + 192 + 100 - 30000 + 10.
    {"bughouse knight mate", "wKc1 wRb1 wBd4 wNc7 bKa8", false, 0, 0, 0, -29498},
};

class NoLegalMove : public ::testing::TestWithParam<NoMoveCase> {};

TEST_P(NoLegalMove, Score) {
    const NoMoveCase& c = GetParam();
    setupSearchPosition(c.pieces, BLACK, c.crazyhouse);
    setHoldingCount(SearchBoard, WHITE, PAWN, c.whitePawnsInHand);
    prepareSearch();
    partnerState.partnerSitting = c.partnerSitting;
    partnerState.partnerSaidGo = c.partnerSaidGo;
    EXPECT_EQ(search(-INFINITE_SCORE, INFINITE_SCORE, 16, 1, 0), c.score);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoLegalMove, ::testing::ValuesIn(NO_MOVE_CASES),
                         [](const auto& row) { return vantrel::rowName(row.param.name, row.index); });

// ---------------------------------------------------------------- hash use

class HashUse : public ::testing::Test {
protected:
    void SetUp() override {
        setupSearchPosition("wKe1 wRh1 wPa2 bKe8 bPh7", WHITE, true);
        prepareSearch();
        searchParams.nullreduct = 0;
    }
    static void storeBound(int score, int alpha, int beta, int depth = 40, Move m = MOVE_END) {
        storeHash(SearchBoard, depth, m, score, alpha, beta);
    }
};

TEST_F(HashUse, LowerBoundAtBetaReturnsAtOnce) {
    storeBound(150, -100, 100);
    EXPECT_EQ(search(-50, 100, 16, 1, 0), 150);
    EXPECT_EQ(searchCounters.nodeCount, 1u);
}

TEST_F(HashUse, LowerBoundInsideTheWindowRaisesAlpha) {
    storeBound(150, -100, 100);
    startRecordingNodes();
    const int score = search(50, 200, 16, 1, 0);
    stopRecordingNodes();
    EXPECT_GE(score, 150);
    const std::vector<NodeRecord> children = childrenAt(1);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.front().alpha, -200);
    EXPECT_EQ(children.front().beta, -150);
}

TEST_F(HashUse, LowerBoundAtAShallowNodeGivesWayToTheStandPat) {
    // No capture and no contact check here, so the node ends on its stand pat, below the bound.
    setupSearchPosition("wKe1 wPa2 bKe8 bPh7", WHITE, true);
    prepareSearch();
    storeBound(150, -100, 100);
    const int standPat = eval(SearchBoard, partnerFeed());
    ASSERT_LT(standPat, 150);
    EXPECT_EQ(search(50, 200, 8, 1, 0), standPat);
}

TEST_F(HashUse, UpperBoundAtAlphaReturnsAtOnceAndInsideLowersBeta) {
    storeBound(50, 60, 100);
    EXPECT_EQ(search(60, 200, 16, 1, 0), 50);
    startRecordingNodes();
    search(-100, 200, 16, 1, 0);
    stopRecordingNodes();
    const std::vector<NodeRecord> children = childrenAt(1);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.front().alpha, -50);
    EXPECT_EQ(children.front().beta, 100);
}

TEST_F(HashUse, ExactEntryReturnsItsScoreAndShallowerEntryOnlyItsMove) {
    storeBound(77, -100, 100, 40);
    EXPECT_EQ(search(-100, 100, 16, 1, 0), 77);

    prepareSearch();
    searchParams.nullreduct = 0;
    const Move h = moveFromText(SearchBoard, "h1h5");
    storeBound(77, -100, 100, 4, h);
    startRecordingNodes();
    search(-100, 100, 16, 1, 0);
    stopRecordingNodes();
    const std::vector<NodeRecord> children = childrenAt(1);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.front().lastMove, h);
    EXPECT_EQ(std::count_if(children.begin(), children.end(), [&](const NodeRecord& r) { return r.lastMove == h; }),
              1);
}

TEST_F(HashUse, ForeignHashMoveIsNeverPlayed) {
    // Words a false key match could bring: a black move, a drop of a piece
    // not in hand, a rook jumping its own pawn, a pawn promoting mid-board.
    const Move foreign[] = {encodeMove(sq("h7"), sq("h5"), PAWN), encodeMove(DROP_MARK, sq("d4"), QUEEN),
                            encodeMove(sq("h1"), sq("a1"), ROOK), encodeMove(sq("a2"), sq("a3"), PAWN, QUEEN),
                            encodeMove(sq("e1"), sq("c1"), KING)};
    copyBoard(SearchBoard, scratch);
    for (const Move m : foreign) {
        prepareSearch();
        searchParams.nullreduct = 0;
        storeBound(0, -100, 100, 4, m);
        startRecordingNodes();
        search(-100, 100, 16, 1, 0);
        stopRecordingNodes();
        for (const NodeRecord& r : childrenAt(1)) EXPECT_NE(r.lastMove, m);
        EXPECT_TRUE(boardIsConsistent(SearchBoard));
        EXPECT_EQ(SearchBoard.hashKey, scratch.hashKey);
    }
}

TEST_F(HashUse, LeafStoresDepthThreeWithoutMove) {
    search(-100, 100, 3, 1, 0);
    const HashEntry* entry = probeHash(SearchBoard);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth, 3);
    EXPECT_FALSE(isMove(entry->move));
}

// ---------------------------------------------------------------- bounds

// A child that scores exactly beta refutes the node: the moves after it
// are not searched. Every child of the start position is known exactly (0)
// from the table, so the node count shows how many were tried.
TEST(SearchCutoff, AScoreEqualToBetaEndsTheNode) {
    setupSearchPosition("wKe1 wRa1 wRh1 wPa2 wPb2 wPg2 wPh2 bKe8 bPa7 bPh7", WHITE, true);
    prepareSearch();
    Move moves[MOVE_LIST_CAPACITY];
    const int n = legalMoves(SearchBoard, moves);
    ASSERT_GT(n, 10);
    for (int i = 0; i < n; ++i) {
        make(SearchBoard, moves[i]);
        storeHash(SearchBoard, MAX_STORED_DEPTH, MOVE_END, 0, -1, 1);
        unmake(SearchBoard);
    }
    for (int beta : {0, 1}) {
        searchCounters.nodeCount = 0;
        const int score = search(beta - 1, beta, 16, 1, 1);
        // At beta 0 the first child refutes; at beta 1 no child does and all are searched.
        EXPECT_EQ(score, 0) << beta;
        EXPECT_EQ(searchCounters.nodeCount, beta == 0 ? 2u : 1u + unsigned(n)) << beta;
        ageHashTables();
        for (int i = 0; i < n; ++i) {
            make(SearchBoard, moves[i]);
            storeHash(SearchBoard, MAX_STORED_DEPTH, MOVE_END, 0, -1, 1);
            unmake(SearchBoard);
        }
    }
}

TEST(SearchBounds, CheckChainAtTheLastHeightEndsOnTheStaticEvaluation) {
    setupSearchPosition("wKa1 wBh6 bKh8 bRh1 bRh2", WHITE, true);
    prepareSearch();
    EXPECT_EQ(search(-100, 100, 8, MAX_HEIGHT - 1, 0), eval(SearchBoard, partnerFeed()));
    EXPECT_EQ(searchCounters.nodeCount, 1u);
}

TEST(SearchBounds, DepthBeyondEightBitsIsStoredAsTheLargestDepth) {
    // Every move is illegal, so even depth 300 ends at once.
    setupSearchPosition("wKc7 wQb6 bKa8", BLACK, false);
    prepareSearch();
    searchParams.nullreduct = 0;
    EXPECT_EQ(search(-INFINITE_SCORE, INFINITE_SCORE, 300, 1, 0), BLOCKABLE_MATE_SCORE);
    const HashEntry* entry = probeHash(SearchBoard);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth, MAX_STORED_DEPTH);
}

// ---------------------------------------------------------------- hash move check

// Every move a generator of the search could produce for b.
std::vector<Move> generatedMoves(Board& b) {
    static Move list[MOVE_LIST_CAPACITY];
    std::vector<Move> all;
    const auto collect = [&](int n) { all.insert(all.end(), list, list + n); };
    collect(generateCaptures(b, list));
    collect(generateQuietMoves(b, list));
    collect(generateUnderPromotions(b, list));
    if (inCheck(b, b.sideToMove)) {
        collect(generateEvasionCaptures(b, list));
        collect(generateEvasionBlocks(b, list));
    }
    collect(generateContactChecks(b, list));
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Words a stale or foreign entry might hold: every from-to pair for each
// piece kind and promotion, and every drop.
std::vector<Move> candidateWords() {
    std::vector<Move> words;
    for (int from = 0; from < 64; ++from)
        for (int to = 0; to < 64; ++to) {
            for (PieceType p = PAWN; p <= KING; ++p) words.push_back(encodeMove(from, to, p));
            for (PieceType promo : {ROOK, KNIGHT, BISHOP, QUEEN}) words.push_back(encodeMove(from, to, PAWN, promo));
        }
    for (int to = 0; to < 64; ++to)
        for (PieceType p = PAWN; p <= KING; ++p) {
            words.push_back(encodeMove(DROP_MARK, to, p));
            words.push_back(encodeMove(DROP_MARK, to, p, QUEEN));
        }
    words.push_back(encodeMove(sq("e2"), sq("e4"), PAWN) | 0x400000);  // bit 22 set
    return words;
}

TEST(HashMoveCheck, AcceptsExactlyTheGeneratedMovesAlongRandomGames) {
    const std::vector<Move> words = candidateWords();
    static Move legal[MOVE_LIST_CAPACITY];
    seedRandom(12345);
    int positions = 0;
    for (int game = 0; game < 8; ++game) {
        const bool crazyhouse = game % 2 == 0;
        startTestGame(crazyhouse);
        Board& b = GameBoard;
        // Bughouse hands come from the partner: give both sides a few pieces.
        if (!crazyhouse)
            for (Color c : {WHITE, BLACK})
                for (PieceType t = PAWN; t <= QUEEN; ++t) setHoldingCount(b, c, t, drawRandom() % 2);
        for (int ply = 0; ply < 60; ++ply) {
            const std::vector<Move> generated = generatedMoves(b);
            for (const Move w : words) {
                const bool expected = std::binary_search(generated.begin(), generated.end(), w);
                ASSERT_EQ(isPseudoLegalMove(b, w), expected) << std::hex << w << " at ply " << b.ply;
            }
            ++positions;
            const int n = legalMoves(b, legal);
            if (n == 0) break;
            make(b, legal[drawRandom() % n]);
        }
    }
    EXPECT_GT(positions, 200);
}

// ---------------------------------------------------------------- allocation

TEST(SearchMemory, AThinkAllocatesNothing) {
    if (!VANTREL_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    startTestGame(true);
    static const char* const opening[] = {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "g1f3", "g8f6"};
    for (const char* m : opening) make(GameBoard, moveFromText(GameBoard, m));
    GameBoard.engineColor = GameBoard.sideToMove;
    prepareSearch();
    searchParams.sd = 4;
    OutputCapture quiet;
    Move m = MOVE_END;
    think(m);  // the first one starts the input reader, which may allocate
    quiet.text();

    // The counter sees an allocation made behind a library call.
    const long probeBefore = allocationCount.load();
    keepAlive = new std::vector<int>(100);
    delete keepAlive;
    ASSERT_GT(allocationCount.load(), probeBefore);

    const long before = allocationCount.load();
    think(m);
    EXPECT_EQ(allocationCount.load(), before);
    EXPECT_TRUE(isMove(m));
}

}  // namespace
}  // namespace vantrel
