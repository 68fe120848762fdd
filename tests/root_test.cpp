/*
 * Checks how long the engine may think on a move, how the root search deepens and stops, and what
 * it prints along the way. The engine's boards, clocks, hash table and search control are globals,
 * so a test prepares the search first and then overwrites the fields its case depends on. Budget
 * tests call allocateTime and read moveTimeBudget back. Root tests run rootSearch with output
 * captured, and several also record the visited nodes to see which iterations and depths were
 * really reached. Report tests skip the search: they plant a finished variation and call the
 * printing functions directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "board/clock.h"
#include "board/random.h"
#include "engine/notation.h"
#include "engine/parameters.h"
#include "position/eval.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/root.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "tests/rownames.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

// ---------------------------------------------------------------- time

struct BudgetCase {
    // Milliseconds left on the engine's clock and on the opponent's.
    int mine, theirs;
    double budget;
};

// The halving shows in rows that share a clock: 60000 ms gives 60000 / 80 = 750 against 50000 but
// 375 against 80000, and 500 ms gives 20 against 400 but 10 against 800. The 20000 row sits right
// on the boundary where the divisor becomes 50: 20000 / 50 = 400.
const BudgetCase CRAZYHOUSE_BUDGETS[] = {
    {60000, 80000, 375},   // 60000 / 80, halved when behind on the clock
    {60000, 50000, 750},
    {20000, 10000, 400},   // from 20 s on, a fiftieth
    {3000, 3000, 100},
    {4000, 5000, 50},
    {500, 400, 20},
    {500, 800, 10},
    {800, 100, 20},
};

class CrazyhouseBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(CrazyhouseBudget, FollowsTheClocks) {
    const BudgetCase& c = GetParam();
    setupSearchPosition("wKe1 bKe8", WHITE, true);
    prepareSearch();
    // The engine gets Black although the position is set up with White, so a budget read from the
    // wrong colour's clock would not match the row.
    SearchBoard.engineColor = BLACK;
    SearchBoard.clockMs[BLACK] = c.mine;
    SearchBoard.clockMs[WHITE] = c.theirs;
    allocateTime();
    EXPECT_DOUBLE_EQ(searchControl.moveTimeBudget, c.budget);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrazyhouseBudget, ::testing::ValuesIn(CRAZYHOUSE_BUDGETS),
                         [](const auto& row) { return vantrel::rowName("mine " + std::to_string(row.param.mine) + " theirs " + std::to_string(row.param.theirs), row.index); });

TEST(TimeBudget, DepthLimitAndAnalysisHaveNoLimit) {
    setupSearchPosition("wKe1 bKe8", WHITE, true);
    prepareSearch();
    // Half a second would allow only 10 to 20 ms by the table above, so the huge budget can only
    // come from the depth limit or from analysis.
    SearchBoard.clockMs[SearchBoard.engineColor] = 500;
    searchParams.sd = 3;
    allocateTime();
    EXPECT_DOUBLE_EQ(searchControl.moveTimeBudget, 100000000.0);
    // The depth limit is cleared so that the second check rests on analysis mode alone.
    searchParams.sd = 0;
    gameState.analyzeMode = 1;
    allocateTime();
    EXPECT_DOUBLE_EQ(searchControl.moveTimeBudget, 100000000.0);
}

// The ply selects the range of the tempo draw, and the increment is in milliseconds like the
// clocks.
struct BughouseBudgetCase {
    int ply, mine, theirs, incrementMs;
    double clockBudget;  // what the clocks allow; the partner's tempo, drawn, rules below it
};

const BughouseBudgetCase BUGHOUSE_BUDGETS[] = {
    {3, 60000, 60000, 0, 1500},   // a minute: the drawn tempo rules
    {40, 120000, 90000, 0, 3000},
    {40, 30000, 30000, 0, 750},   // half a minute: the clock takes over from the tempo
    {40, 3350, 5000, 0, 41.875},  // 3.35 s left, behind on the clock: a fortieth, halved
    {40, 2210, 1000, 2000, 92.75},  // most of the increment counts
    {5, 100, 100, 0, 2.5},
};

TEST(TimeBudget, BughouseTakesTheTempoDrawUnderTheClocksRule) {
    for (const BughouseBudgetCase& c : BUGHOUSE_BUDGETS) {
        setupSearchPosition("wKe1 bKe8", WHITE, false);
        prepareSearch();
        clockState.incrementMs = c.incrementMs;
        SearchBoard.clockMs[SearchBoard.engineColor] = c.mine;
        SearchBoard.clockMs[otherColor(SearchBoard.engineColor)] = c.theirs;
        GameBoard.ply = c.ply;
        for (std::uint32_t seed : {1u, 77u, 4242u}) {
            // The seed is set twice: the first pass reveals the number allocateTime is going to
            // draw, the second rewinds the generator so that it really draws that one.
            seedRandom(seed);
            const int draw = drawRandom();
            seedRandom(seed);
            allocateTime();
            // For a non-negative draw this is 350 to 649 ms before ply 5 and 700 to 1299 ms from
            // then on. The smaller of tempo and clock share wins, so the 120000 ms row, with a
            // share of 3000, is always decided by the tempo.
            const double tempo = c.ply < 5 ? 350 + draw % 300 : 700 + draw % 600;
            EXPECT_DOUBLE_EQ(searchControl.moveTimeBudget, std::min(tempo, c.clockBudget)) << c.mine;
            // The number after allocateTime must be the second of the seed's sequence. Had the
            // function drawn twice or not at all, the third or the first would turn up here.
            const int next = drawRandom();
            seedRandom(seed);
            drawRandom();
            EXPECT_EQ(next, drawRandom()) << "exactly one draw taken";
        }
    }
}

TEST(TimeBudget, TimeIsUpMeasuresFromTheTurnStart) {
    prepareSearch();
    searchControl.moveTimeBudget = 1000;
    Board& b = GameBoard;
    // This puts the start 899 ms back, which leaves about 100 ms for a slow machine before the
    // budget of 1000 is really used up.
    b.moveStartTime = nowMilliseconds() - 999.0 + 100.0;
    EXPECT_EQ(timeIsUp(b), 0);
    // The elapsed time may be exactly 1000 ms here, so reaching the budget already has to count as
    // time up.
    b.moveStartTime = nowMilliseconds() - 1000.0;
    EXPECT_EQ(timeIsUp(b), 1);
}

// ---------------------------------------------------------------- root search

SearchResult result;

TEST(RootSearch, SingleLegalMoveInCrazyhouseIsReturnedSilently) {
    // b2xa3 is the only legal move.
    setupSearchPosition("wKa1 wPb2 bKc2 bPb3 bNa3", WHITE, true);
    prepareSearch();
    OutputCapture out;
    Move m = MOVE_END;
    rootSearch(32, m, result);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(m, moveFromText(SearchBoard, "b2a3"));
    // The untouched worst score and the node count of zero show that a forced move is returned
    // without any search, so this score is no evaluation of the position.
    EXPECT_EQ(result.score, -INFINITE_SCORE);
    EXPECT_EQ(searchCounters.nodeCount, 0u);
}

std::string moveText(Move m) {
    char text[MOVE_TEXT_SIZE];
    moveToText(m, text);
    return text;
}

TEST(RootSearch, DepthLimitEndsAtTheTopOfItsIterationAndReportsIt) {
    setupSearchPosition("wKe1 wRa1 wPb2 wPg2 bKe8 bRh8 bPb7 bPg7", WHITE, true);
    prepareSearch();
    searchParams.sd = 5;
    OutputCapture out;
    Move m = MOVE_END;
    startRecordingNodes();
    rootSearch(32, m, result);
    stopRecordingNodes();
    const std::string text = out.text();
    int deepest = 0;
    for (int i = 0; i < recordedNodeCount(); ++i) deepest = std::max(deepest, recordedNode(i).iteration);
    // With sd 5 the search stops on entering iteration 5, before any node of it is visited, so 4
    // is the deepest iteration recorded and also the fply value in the summary.
    EXPECT_EQ(deepest, 4);
    // std::to_string writes a minus sign but no plus, so the plus is added by hand, also for a
    // score of zero.
    const std::string summary = "\nFound move: " + moveText(m) + " " + (result.score >= 0 ? "+" : "") +
                                std::to_string(result.score) + " fply: 4  searches: ";
    EXPECT_NE(text.find(summary), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("T-hits: \\d+ T-full: \\d+ \\(percent\\)\nTime      : Time Alloc: "
                                                   "100000000 Clock Ticks Used \\(in Thousands\\): \\d+\n\n\n$")))
        << text;
}

TEST(RootSearch, EarlyIterationsLeadStraightIntoLeavesAndQuiescence) {
    setupSearchPosition("wKe1 wRa1 wPb2 wPg2 bKe8 bRh8 bPb7 bPg7", WHITE, true);
    prepareSearch();
    searchParams.sd = 3;
    OutputCapture out;
    Move m = MOVE_END;
    startRecordingNodes();
    rootSearch(32, m, result);
    stopRecordingNodes();
    out.text();
    // The first root move at -4 then 0; the others are reduced by a half ply more.
    bool seen[3] = {false, false, false};
    // Height 1 is the position after one root move. Iteration 1 allows depths -4 and -6 there,
    // iteration 2 allows 0 and -2. The limit of 3 keeps r.iteration within the three elements of
    // seen.
    for (int i = 0; i < recordedNodeCount(); ++i) {
        const NodeRecord& r = recordedNode(i);
        if (r.height != 1) continue;
        const int full = r.iteration == 1 ? -4 : 0;
        EXPECT_TRUE(r.depth == full || r.depth == full - 2) << r.iteration << " " << r.depth;
        seen[r.iteration] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2]);
}

TEST(RootSearch, ExactRootEntryResumesAfterItsDepth) {
    setupSearchPosition("wKe1 wRa1 wPb2 wPg2 bKe8 bRh8 bPb7 bPg7", WHITE, true);
    prepareSearch();
    const Move known = moveFromText(SearchBoard, "g2g4");
    // A score strictly inside the widest possible window is stored as exact, which lets the root
    // take over the move and score instead of starting from iteration 1.
    storeHash(SearchBoard, 20, known, 123, -INFINITE_SCORE, INFINITE_SCORE);
    searchParams.sd = 7;
    OutputCapture out;
    Move m = MOVE_END;
    startRecordingNodes();
    rootSearch(32, m, result);
    stopRecordingNodes();
    const std::string text = out.text();
    EXPECT_EQ(text.rfind("  6     123      0       0  g2g4 <already searched>\n", 0), 0u) << text;
    bool otherMovesSearched = false;
    for (int i = 0; i < recordedNodeCount(); ++i) {
        const NodeRecord& r = recordedNode(i);
        EXPECT_GE(r.iteration, 6);
        // In the resumed iteration the stored move already has its result, so only the other root
        // moves may be searched. The flag keeps the check from passing when no such node was
        // recorded.
        if (r.height == 1 && r.iteration == 6) {
            EXPECT_NE(r.lastMove, known);
            otherMovesSearched = true;
        }
    }
    EXPECT_TRUE(otherMovesSearched);
}

TEST(RootSearch, MateFoundEndsThePlayingSearch) {
    // Qh7 mates; nothing deeper is needed.
    setupSearchPosition("wKg1 wQd3 wNg5 bKh8 bPg7 bPh6 bRa8", WHITE, true);
    prepareSearch();
    OutputCapture out;
    Move m = MOVE_END;
    startRecordingNodes();
    rootSearch(32, m, result);
    stopRecordingNodes();
    out.text();
    EXPECT_EQ(moveText(m), "d3h7");
    EXPECT_EQ(result.score, 29990);
    // Nobody sets the flag from outside in this test: the search itself stops once it has the
    // mate.
    EXPECT_EQ(searchControl.stopSearch, 1);
    EXPECT_LT(searchState.iteration, 5);
}

TEST(RootSearch, SittingRunsPastTheDepthTableWithoutReadingBeyondIt) {
    // Every black move is met by Rh1 mate, so deep iterations end in mate
    // entries at once.
    setupSearchPosition("wKf7 wRa1 bKh8 bPa7", BLACK, true);
    prepareSearch();
    partnerState.sitting = 1;
    OutputCapture out;
    Move m = MOVE_END;
    // The lambda below captures nothing, so it can reach this variable only because it is static.
    // The assignment that follows resets it when the test is repeated in the same process.
    static int depthAtIteration40 = -1000;
    depthAtIteration40 = -1000;
    // Only a command ends a sitting search; here the node hook plays that part.
    searchState.nodeObserver = [](int, int, int depth, int height, int) {
        if (searchState.iteration >= 40 && height == 1) {
            depthAtIteration40 = depth;
            searchControl.stopSearch = 1;
        }
    };
    rootSearch(32, m, result);
    // The hook is global and would otherwise stop later searches too.
    searchState.nodeObserver = nullptr;
    out.text();
    // Iterations beyond the table must keep using its last entry; the 4 subtracted is the offset
    // of the depth seen at height 1.
    EXPECT_EQ(depthAtIteration40, depthTable[DEPTH_TABLE_SIZE - 1] - 4);
    EXPECT_LE(result.score, -DECISIVE_SCORE);
}

// ---------------------------------------------------------------- reports

class Reports : public ::testing::Test {
protected:
    // Imitates a search in iteration 9 whose best line is the single move e2e4. The last thinking
    // line is dated 1234 ms back, which gets past the 20 ms suppression and makes the time column
    // start at 123.
    void SetUp() override {
        setupSearchPosition("wKe1 wPe2 bKe8 bPe7", WHITE, true);
        prepareSearch();
        gameState.xboardMode = 1;
        e2e4 = moveFromText(SearchBoard, "e2e4");
        searchStacks.pvTable[0][0] = e2e4;
        searchStacks.pvLength[0] = 1;
        searchState.iteration = 9;
        rootState.lastThinkingTime = int(nowMilliseconds()) - 1234;
    }
    // Builds the expected evaluation text on a scratch board, for the position after e2e4 rather
    // than the root, so SearchBoard stays as the report functions will find it.
    std::string breakdownAfterVariation() {
        static Board after;
        copyBoard(SearchBoard, after);
        make(after, e2e4);
        char text[EVAL_BREAKDOWN_SIZE];
        evalBreakdown(after, text);
        return text;
    }
    Move e2e4 = MOVE_END;
};

TEST_F(Reports, ThinkingLineColumnsAndPadding) {
    searchState.iteration = 3;
    searchCounters.nodeCount = 4567;
    OutputCapture out;
    printThinking(25);
    const std::string text = out.text();
    // The time column counts centiseconds since the last line: 1.23 s and whatever passed since.
    const std::string padding(8 * 5, ' ');
    // The line has room for nine moves of five characters, so one move leaves 8 * 5 = 40 blanks.
    // The pattern 12[3-9] accepts up to 1299 ms, which is 65 ms of delay.
    EXPECT_TRUE(std::regex_match(text, std::regex("  3      25    12[3-9]     4567 e2e4 " + padding + "\n"))) << text;
}

TEST_F(Reports, LinesCloserThanTwentyMillisecondsAreSuppressed) {
    rootState.lastThinkingTime = int(nowMilliseconds());
    OutputCapture out;
    printThinking(25);
    EXPECT_EQ(out.text(), "");
}

TEST_F(Reports, VariationStopsAfterNineMoves) {
    const char* line[] = {"e2e4", "e7e5", "e1d2", "e8d7", "d2d3", "d7d6", "d3c4", "d6c6", "c4b4", "c6b6"};
    static Board walk;
    copyBoard(SearchBoard, walk);
    // Each move text is read on the board reached so far, so the walk must advance move by move.
    for (int i = 0; i < 10; ++i) {
        searchStacks.pvTable[0][i] = moveFromText(walk, line[i]);
        make(walk, searchStacks.pvTable[0][i]);
    }
    searchStacks.pvLength[0] = 10;
    searchState.iteration = 12;
    const std::uint64_t key = SearchBoard.hashKey;
    OutputCapture out;
    printThinking(-7);
    const std::string text = out.text();
    EXPECT_TRUE(std::regex_match(
        text, std::regex(" 12      -7    12[3-9]        0 e2e4 e7e5 e1d2 e8d7 d2d3 d7d6 d3c4 d6c6 c4b4  \\.\\.\n")))
        << text;
    // Printing the variation must leave the search board as it was.
    EXPECT_EQ(SearchBoard.hashKey, key);
}

struct MoodCase {
    int score;
    const char* mood;
    int horizonSign;  // learnHorizon becomes +ply, -ply or stays 0
};

// Reports is already a GoogleTest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FinalWhisper : public Reports, public ::testing::WithParamInterface<MoodCase> {};

TEST_P(FinalWhisper, MoodVariationAndBreakdown) {
    const MoodCase& c = GetParam();
    // With the stop flag set, printThinking writes the closing whisper instead of a thinking line.
    searchControl.stopSearch = 1;
    GameBoard.ply = 17;
    OutputCapture out;
    printThinking(c.score);
    const std::string text = out.text();
    EXPECT_EQ(text, std::string("\n\ntellics whisper ") + c.mood + "  9: e2e4 " + breakdownAfterVariation() + "\n");
    EXPECT_EQ(searchTotals.learnHorizon, 17 * c.horizonSign);
}

// The limits are not symmetric: 500 and 140 still belong to the milder mood, while -500 and -140
// already belong to the worse one. Only the two outermost moods set learnHorizon, to 17 or -17 at
// ply 17.
const MoodCase MOODS[] = {
    {600, ":-))", 1}, {501, ":-))", 1}, {500, ":-)", 0}, {141, ":-)", 0}, {140, ":-|", 0},
    {-139, ":-|", 0}, {-140, ":-(", 0}, {-499, ":-(", 0}, {-500, ":-((", -1}, {-19999, ":-((", -1},
};

// A parameter name cannot hold a minus sign, so it is spelled as a word.
INSTANTIATE_TEST_SUITE_P(Cases, FinalWhisper, ::testing::ValuesIn(MOODS),
                         [](const auto& row) { return vantrel::rowName("score " + std::string(row.param.score < 0 ? "minus " : "") + std::to_string(std::abs(row.param.score)), row.index); });

// Outside xboard the tellics prefix, the mood and the iteration number are dropped.
TEST_F(Reports, WhisperOutsideXboardKeepsTheBreakdown) {
    gameState.xboardMode = 0;
    searchControl.stopSearch = 1;
    OutputCapture out;
    printThinking(0);
    const std::string text = out.text();
    EXPECT_EQ(text, "\n\ne2e4 " + breakdownAfterVariation() + "\n");
}

TEST_F(Reports, MateKibitzOnlyForLongerMates) {
    searchControl.stopSearch = 1;
    {
        OutputCapture out;
        printThinking(29940);
        EXPECT_EQ(out.text(), "\ntellics kibitz Mate in 6 moves or less ! \n");
    }
    // Dated back again so that the silence below comes from the score and not from the 20 ms rule.
    rootState.lastThinkingTime = int(nowMilliseconds()) - 1234;
    {
        OutputCapture out;
        printThinking(29960);
        EXPECT_EQ(out.text(), "");
    }
}

TEST_F(Reports, AnalysisStatusLineAfterFourSeconds) {
    const int now = int(nowMilliseconds());
    rootState.searchStartTime = now - 10000;
    // 4500 ms is past the four-second interval. The second call stays silent only if the first one
    // renewed this time.
    rootState.lastReportTime = now - 4500;
    rootState.lastThinkingTime = now - 4500;
    // The status line names the root move at rootMoveIndex, so both are planted here.
    searchStacks.moveStack[0][0] = e2e4;
    searchState.rootMoveIndex = 0;
    searchCounters.nodeCount = 99;
    {
        OutputCapture out;
        reportAnalysis();
        const std::string text = out.text();
        EXPECT_TRUE(std::regex_match(text, std::regex("             +\\d+       99  searching: e2e4 ..   "
                                                            "\\( HT:  0 percent \\)\r")))
            << text;
    }
    OutputCapture again;
    reportAnalysis();  // within four seconds of the last one
    EXPECT_EQ(again.text(), "");
}

}  // namespace
}  // namespace vantrel
