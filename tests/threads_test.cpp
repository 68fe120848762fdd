// The strong style on several threads, driven through the engine's own
// command loop as an interface drives it: thinking, pondering, analysis,
// commands in the middle of a search, new thread counts and table sizes
// between searches, and the end of input while the helpers search. Built
// with the thread sanitizer, any race in these fails the run: the engine's
// report goes to its standard error, which must stay empty.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>

#include "search/enginecalls.h"
#include "search/gamestate.h"
#include "search/search.h"
#include "search/searchcontrol.h"
#include "search/strong/strongroot.h"
#include "search/think.h"
#include "search/threads.h"
#include "search/worker.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"
#include "tests/searchfixture.h"

namespace vantrel {
namespace {

// A handshake, the strong style on threads threads, and a crazyhouse game.
struct ThreadedEngine {
    EngineFolders folders;
    EngineProcess engine{folders};
    explicit ThreadedEngine(int threads) {
        engine.send("xboard\nprotover 2\nstyle strong\ncores " + std::to_string(threads) +
                    "\nnew\nvariant crazyhouse\npost\n");
        engine.takeUntil("feature done=1\n");
    }
    ~ThreadedEngine() { EXPECT_EQ(engine.stderrText(), ""); }
    std::string move() {
        engine.takeUntil("move ");
        return engine.takeUntil("\n");
    }
};

TEST(Threads, ThinksPondersAndAnswersTheOpponent) {
    ThreadedEngine t(4);
    t.engine.send("hard\ntime 1000\notim 1000\ngo\n");
    const std::string first = t.move();
    EXPECT_FALSE(first.empty()) << t.engine.stdoutText();
    // Whatever White opened with, the knight can come out; the engine was
    // pondering and must stop to answer.
    usleep(300000);
    t.engine.send("g8f6\n");
    const std::string second = t.move();
    EXPECT_NE(second.find('\n'), std::string::npos) << t.engine.stdoutText();
    EXPECT_EQ(t.engine.quit(), 0);
}

TEST(Threads, AnalysisReportsAndIsLeft) {
    ThreadedEngine t(4);
    t.engine.send("analyze\n");
    usleep(400000);
    t.engine.send(".\n");
    EXPECT_TRUE(t.engine.waitFor("stat01: "));
    t.engine.send("exit\n");
    usleep(100000);
    // Out of the analysis the engine is in force mode: a move is just played.
    const std::string after = t.engine.exchange("e2e4\n");
    EXPECT_EQ(after.find("Illegal"), std::string::npos) << after;
    EXPECT_EQ(after.find("move "), std::string::npos) << after;
    EXPECT_EQ(t.engine.quit(), 0);
}

TEST(Threads, ForceAndNewInTheMiddleOfASearch) {
    ThreadedEngine t(4);
    t.engine.send("st 5\ngo\n");
    usleep(200000);
    t.engine.send("force\nnew\nvariant crazyhouse\nforce\n");
    usleep(100000);
    // The stopped search plays nothing into the new game.
    const std::string after = t.engine.exchange("e2e4\ne7e5\n");
    EXPECT_EQ(after.find("move "), std::string::npos) << after;
    EXPECT_EQ(after.find("Illegal"), std::string::npos) << after;
    t.engine.send("st 1\ngo\n");
    EXPECT_FALSE(t.move().empty());
    EXPECT_EQ(t.engine.quit(), 0);
}

TEST(Threads, ThreadsAndTableChangeBetweenSearches) {
    ThreadedEngine t(2);
    t.engine.send("st 1\ngo\n");
    t.move();
    t.engine.send("force\ncores 8\nmemory 32\ng8f6\ngo\n");
    t.move();
    t.engine.send("force\ncores 1\nmemory 16\nb8c6\ngo\n");
    t.move();
    EXPECT_EQ(t.engine.quit(), 0);
}

// The command line and the configuration file say "threads N"; a bad count
// is refused there as on the console, and the engine plays on.
TEST(Threads, TheCommandLineSetsThemAndRefusesNonsense) {
    EngineFolders folders;
    EngineFolders::writeFile(folders.db, CONFIG_FILE_NAME, "threads many\nthreads 3\n");
    EngineProcess::Options options;
    options.args = {"-threads", "300", "-style", "strong"};
    EngineProcess engine(folders, options);
    EXPECT_TRUE(engine.waitFor("threads 300\n"));
    const std::string startup = engine.afterStartup();
    EXPECT_NE(startup.find("Error (the thread count is a whole number from 1 to 256): threads many\n"),
              std::string::npos) << startup;
    EXPECT_NE(startup.find("Error (the thread count is a whole number from 1 to 256): threads 300\n"),
              std::string::npos) << startup;
    engine.send("xboard\nnew\nvariant crazyhouse\nst 1\ngo\n");
    EXPECT_TRUE(engine.waitFor("move ", 20000)) << engine.stdoutText();
    EXPECT_EQ(engine.quit(), 0);
    EXPECT_EQ(engine.stderrText(), "");
}

// Partner talk and pieces from the other board arrive while the helpers
// search; the sit and go of the partner are the main thread's alone.
TEST(Threads, BughouseWithAPartnerAndPiecesArriving) {
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.send("xboard\nprotover 2\nstyle strong\ncores 4\nnew\nvariant bughouse\npartner P1\n"
                "time 3000\notim 3000\ngo\n");
    usleep(100000);
    engine.send("holding [P] []\nptell sit\nptell go\nholding [PN] [b]\n");
    EXPECT_EQ(engine.takeUntil("move ", 20000).rfind("<timeout>", 0), std::string::npos) << engine.stdoutText();
    engine.takeUntil("\n");
    engine.send("g8f6\n");
    EXPECT_EQ(engine.takeUntil("move ", 20000).rfind("<timeout>", 0), std::string::npos) << engine.stdoutText();
    EXPECT_EQ(engine.quit(), 0);
    EXPECT_EQ(engine.stderrText(), "");
}

TEST(Threads, EndOfInputWhileEightThreadsSearch) {
    ThreadedEngine t(8);
    t.engine.send("st 30\ngo\n");
    usleep(500000);
    t.engine.closeInput();
    EXPECT_EQ(t.engine.waitForExit(10000), 0);
}

// One thread searches exactly as before threads came: the same nodes and the
// same move at a fixed depth (the counts of the revision before them).
// A helper job that counts its starts and its steps, and passes a checkpoint
// at every step as a search passes one at every node.
std::atomic<int> jobsStarted{0};
std::atomic<long> jobSteps{0};
void countingJob(SearchWorker& w) {
    ++jobsStarted;
    while (!w.stopped()) {
        helperCheckpoint();
        ++jobSteps;
        usleep(100);  // a node's worth of work, without seven threads spinning on one counter
    }
}

long stepsOver(int ms) {
    const long before = jobSteps.load();
    usleep(ms * 1000);
    return jobSteps.load() - before;
}

TEST(Threads, NewHelpersTakeTheFirstJobAndWaitOutAPause) {
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(setSearchThreads(8));
        jobsStarted = 0;
        // At once: threads just made may not have run yet, and must not miss it.
        startHelpers(mainWorker, countingJob);
        for (int i = 0; i < 2000 && jobsStarted.load() < 7; ++i) usleep(1000);
        EXPECT_EQ(jobsStarted.load(), 7);
        pauseHelpers();
        EXPECT_EQ(stepsOver(20), 0) << "a helper ran during the pause";
        resumeHelpers();
        EXPECT_GT(stepsOver(20), 0);
        searchCounters = SearchCounters{};
        stopHelpers(mainWorker);
        EXPECT_FALSE(helpersRunning());
    }
    ASSERT_TRUE(setSearchThreads(1));
    EXPECT_EQ(searchThreads(), 1);
}

constexpr const char* ONE_THREAD_MOVE = "g1f3";
constexpr std::uint64_t ONE_THREAD_NODES = 46969;

TEST(Threads, OneThreadSearchesAsBefore) {
    startTestGame(true);
    prepareSearch();
    GameBoard.engineColor = WHITE;
    gameState.strongStyle = 1;
    searchParams.sd = 9;
    strong::startStrongGame();
    Move m = MOVE_END;
    {
        OutputCapture quiet;
        think(m);
    }
    gameState.strongStyle = 0;
    char text[MOVE_TEXT_SIZE];
    moveToText(m, text);
    EXPECT_EQ(std::string(text), ONE_THREAD_MOVE);
    EXPECT_EQ(searchCounters.nodeCount, ONE_THREAD_NODES);
}

}  // namespace
}  // namespace vantrel
