// Protocol version 2 through the real binary: the handshake, the words
// xboard sends and what each gets, ping, setboard, the edit block and
// analysis. Before the handshake the engine answers as the command table does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "engine/notation.h"
#include "position/fen.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"

namespace vantrel {
namespace {

const std::string FEATURES =
    "feature myname=\"Vantrel 3k.Tarl200604b.Quick2rdP8\" variants=\"crazyhouse,bughouse\"\n"
    "feature ping=1 setboard=1 playother=1 colors=0\n"
    "feature usermove=0 san=0 time=1 analyze=1 draw=0 nps=0\n"
    "feature sigint=0 sigterm=0 reuse=1\n"
    "feature smp=1 memory=1\n"
    "feature option=\"Style -combo *classic /// strong\"\n"
    "feature option=\"Hash -spin 16 1 1048576\"\n"
    "feature option=\"Threads -spin 1 1 256\"\n"
    "feature option=\"Ponder -check 1\"\n"
    "feature option=\"Learning -check 0\"\n"
    "feature option=\"EvalFile -file \"\n"
    "feature option=\"Evaluation -combo classic /// *network\"\n"
    "feature done=1\n";

const std::string FEATURES_WITH_64_MB = [] {
    std::string f = FEATURES;
    f.replace(f.find("Hash -spin 16"), 13, "Hash -spin 64");
    return f;
}();

// An engine that has been through the handshake, with a crazyhouse game in force mode.
struct Version2Engine {
    EngineFolders folders;
    EngineProcess engine{folders};
    Version2Engine() {
        EXPECT_EQ(engine.exchange("protover 2\n"), FEATURES);
        EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\n"), " \n");
    }
};

struct Reply {
    const char* line;
    const char* expected;
};

// Lines version 2 adds, each answered as shown and never with "Illegal move".
const Reply VERSION2_REPLIES[] = {
    {"accepted ping", ""},
    {"rejected san", ""},
    {"ping 17", "pong 17\n"},
    {"ping", "Error (ping needs a number): ping\n"},
    {"ics -", ""},
    {"cores 4", ""},
    {"cores 0", "Error (the thread count is a whole number from 1 to 256): cores 0\n"},
    {"cores 257", "Error (the thread count is a whole number from 1 to 256): cores 257\n"},
    {"cores four", "Error (the thread count is a whole number from 1 to 256): cores four\n"},
    {"cores 2x", "Error (the thread count is a whole number from 1 to 256): cores 2x\n"},
    {"cores", "Error (the thread count is a whole number from 1 to 256): cores\n"},
    {"cores 1", ""},
    {"st 5", ""},
    {"post", ""},
    {"nopost", ""},
    {".", ""},  // not analysing: nothing to report
    {"hint", ""},  // nothing searched yet: no move to suggest
    {"bk", " Vantrel has no opening book.\n\n"},
    {"pause", "Error (unknown command): pause\n"},
    {"resume", "Error (unknown command): resume\n"},
    {"option Hash=64", ""},
    {"memory 64", ""},
    {"memory 0", "Error (the table size is a whole number of megabytes from 1 to 1048576): memory 0\n"},
    {"memory -64", "Error (the table size is a whole number of megabytes from 1 to 1048576): memory -64\n"},
    {"memory 99999999999999999999",
     "Error (the table size is a whole number of megabytes from 1 to 1048576): memory 99999999999999999999\n"},
    {"nps 1000", "Error (unknown command): nps\n"},
    {"egtpath syzygy /tmp", "Error (unknown command): egtpath\n"},
    {"usermove e2e4", ""},
    {"usermove e2e5", "Illegal move: e2e5\n"},
    {"e7e5", ""},
    // A word that cannot be a move is an unknown command; a move-like one stays an illegal move.
    {"foo", "Error (unknown command): foo\n"},
    {"foo bar", "Error (unknown command): foo\n"},
    {"Result 1-0", "Error (unknown command): Result\n"},
    {"e2e5", "Illegal move: e2e5\n"},
    {"Ke4", "Illegal move: Ke4\n"},
    {"usermove foo", "Illegal move: foo\n"},
    // The table size asked for by "memory 64".
    {"protover 2", FEATURES_WITH_64_MB.c_str()},
};

TEST(Protocol2, EveryWordGetsItsAnswer) {
    Version2Engine v2;
    for (const Reply& r : VERSION2_REPLIES)
        EXPECT_EQ(v2.engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    EXPECT_EQ(v2.engine.quit(), 0);
}

// Without the handshake the version-2 words stay what the command table
// makes of them; the other xboard words get their answers in either version.
const Reply VERSION1_REPLIES[] = {
    {"protover 1", ""},
    {"ping 17", "Illegal move: ping 17\n"},
    {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "Illegal move: setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\n"},
    {"playother", "Illegal move: playother\n"},
    {"usermove e2e4", "Illegal move: usermove e2e4\n"},
    {"go", ""},  // no game in progress: nothing happens
    {"foo bar", "Illegal move: foo bar\n"},
    {"nopost", ""},
    {"post", ""},
    {".", ""},
    {"st 30", ""},
    {"accepted ping", ""},
    {"pause", "Error (unknown command): pause\n"},
    {"option Hash=64", "Error (unknown command): option\n"},
    // "new" changes nothing, and every variant word starts a crazyhouse game.
    {"new\nvariant normal\nforce", " \n"},
    {"e2e4", ""},
    // A whole edit block: the barrier word must not fall inside it.
    {"edit\nPe4\nxz9\n.", "Error (unreadable edit line): xz9\nError (position not set, the block had unreadable lines): edit\n"},
};

TEST(Protocol2, TheVersion2WordsNeedTheHandshake) {
    EngineFolders folders;
    EngineProcess engine(folders);
    for (const Reply& r : VERSION1_REPLIES)
        EXPECT_EQ(engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Protocol2, APingWhileTheEngineThinksIsAnsweredAfterItsMove) {
    Version2Engine v2;
    // A budget of many seconds: only "?" makes the engine move soon.
    v2.engine.send("time 100000\notim 100000\ngo\n");
    usleep(300000);  // the search is under way
    v2.engine.send("?\nping 5\n");
    const std::string reply = v2.engine.takeUntil("pong 5\n");
    ASSERT_NE(reply.find("move "), std::string::npos) << reply;
    EXPECT_LT(reply.find("move "), reply.find("pong 5")) << reply;
    // Now the interface is to move, and the engine ponders: the answer comes at once.
    v2.engine.send("ping 6\n");
    EXPECT_EQ(v2.engine.takeUntil("pong 6\n", 2000).find("<timeout>"), std::string::npos);
    EXPECT_EQ(v2.engine.quit(), 0);
}

TEST(Protocol2, SetboardGivesThePositionAndARefusalKeepsIt) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    EXPECT_EQ(e.exchange("setboard r3k2r/8/8/8/8/8/8/R3K2R[Nq] w KQkq - 0 1\n"), "");
    const std::string bad = "setboard r3k2r/8/8/8/8/8/8/R3K1KR w - - 0 1";
    EXPECT_EQ(e.exchange(bad + "\n"), "Error (not one king of each colour): " + bad + "\n");
    // The hand and the castling rights of the first position are still there.
    EXPECT_EQ(e.exchange("N@e4\nq@a6\ne1c1\ne8g8\n"), "");
    EXPECT_EQ(e.exchange("undo\n"), "");
    EXPECT_EQ(e.exchange("setboard 4k3/8/8/8/8/8/8/4K3[-] b - - 0 1\nundo\n"), "Cannot undo move\n");
    EXPECT_EQ(e.quit(), 0);
}

TEST(Protocol2, FromASetPositionTheEngineMatesWithAPieceFromItsHand) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    const char* fen = "k7/8/1K6/8/8/8/8/8[Q] w - - 0 1";
    e.send(std::string("setboard ") + fen + "\ntime 3000\notim 3000\ngo\n");
    const std::string reply = e.takeUntil("1-0 {White Mates}\n", 20000);
    ASSERT_EQ(reply.find("<timeout>"), std::string::npos) << reply;
    const std::size_t at = reply.find("move Q@");
    ASSERT_NE(at, std::string::npos) << reply;

    static Board check;
    startTestGame(true);
    setupInitialPosition(check);
    useCrazyhouseRules(check);
    PositionSetup setup;
    ASSERT_EQ(readFen(fen, setup), nullptr);
    ASSERT_EQ(setPosition(check, setup), nullptr);
    const std::string move = reply.substr(at + 5, 4);
    EXPECT_TRUE(isLegalMove(check, parseMove(check, move.c_str()))) << move;
    EXPECT_EQ(e.quit(), 0);
}

struct AnalysisCase {
    const char* name;
    const char* setup;  // lines before "analyze"
};

// The engine analyses the side to move wherever the game stands.
const AnalysisCase ANALYSES[] = {
    {"StartPosition", ""},
    {"AfterAMove", "e2e4\n"},
    {"SetPosition", "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[] w KQkq - 2 3\n"},
    {"Bughouse", "variant bughouse\nforce\nholding [N] [p]\n"},
};

class Protocol2Analysis : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(Protocol2Analysis, RunsReportsAndIsLeftByExit) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    e.exchange(GetParam().setup);
    e.send("post\nanalyze\n");
    ASSERT_TRUE(e.waitFor("  3 ")) << e.stdoutText();
    e.send(".\n");
    ASSERT_TRUE(e.waitFor("stat01: "));
    // An interface reads whole lines: none ends in a carriage return.
    EXPECT_EQ(e.afterStartup().find('\r'), std::string::npos);
    e.send("exit\n");
    // The engine stays, and its analysis is over: nothing follows the pong.
    e.send("ping 3\n");
    EXPECT_EQ(e.takeUntil("pong 3\n").find("<timeout>"), std::string::npos);
    usleep(300000);
    EXPECT_EQ(e.exchange(""), "");
    EXPECT_EQ(e.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, Protocol2Analysis, ::testing::ValuesIn(ANALYSES),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Protocol2, NopostSilencesTheThinkingButNotTheStatusLine) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    EXPECT_EQ(e.exchange("nopost\nanalyze\n"), "");
    usleep(500000);  // long enough for several iterations
    e.send(".\n");
    const std::string reply = e.takeUntil("\n");
    EXPECT_EQ(reply.rfind("stat01: ", 0), 0u) << reply;
    EXPECT_EQ(e.exchange("exit\n"), "");
    EXPECT_EQ(e.quit(), 0);
}

long long millisecondsUntilMove(EngineProcess& e, const std::string& lines) {
    const auto start = std::chrono::steady_clock::now();
    e.send(lines);
    if (e.takeUntil("move ", 30000).find("<timeout>") != std::string::npos) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

struct FixedTimeCase {
    const char* name;
    const char* lines;  // before "go"
    long long atLeastMs, atMostMs;
};

// "st" fixes the time of a move, but never lets the engine's own clock run out.
const FixedTimeCase FIXED_TIMES[] = {
    {"OneSecondAMove", "st 1\ntime 100000\notim 100000\n", 600, 3000},
    {"ClockShorterThanTheFixedTime", "st 30\ntime 300\notim 300\n", 0, 2000},
    // Back on the clock: 300 s leave 300000 / 80 ms for the move, far more than st 1.
    {"LevelEndsIt", "st 1\nlevel 0 5 0\ntime 30000\notim 30000\n", 2000, 8000},
};

class Protocol2FixedTime : public ::testing::TestWithParam<FixedTimeCase> {};

TEST_P(Protocol2FixedTime, TheMoveComesInItsTime) {
    Version2Engine v2;
    const long long ms = millisecondsUntilMove(v2.engine, std::string(GetParam().lines) + "go\n");
    EXPECT_GE(ms, GetParam().atLeastMs);
    EXPECT_LE(ms, GetParam().atMostMs);
    EXPECT_EQ(v2.engine.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, Protocol2FixedTime, ::testing::ValuesIn(FIXED_TIMES),
                         [](const auto& row) { return std::string(row.param.name); });

// The Engine Settings dialog's options: each as its own command sets it, and
// a second handshake shows the values they left.
TEST(Protocol2, OptionsSetWhatTheirCommandsSet) {
    Version2Engine v2;
    const Reply rows[] = {
        {"option Style=strong", ""},
        {"option Ponder=0", ""},
        {"option Learning=1", "Created empty learn file.\n\nLearning is on.\n"},
        {"option Hash=32", ""},
        {"option Threads=2", ""},
        {"option Style=fast", "Error (Style is classic or strong): option Style=fast\n"},
        {"option Ponder=2", "Error (a check option is 0 or 1): option Ponder=2\n"},
        {"option Threads=0", "Error (the thread count is a whole number from 1 to 256): option Threads=0\n"},
        {"option Hash", "Error (no such option): option Hash\n"},
        {"option Depth=3", "Error (no such option): option Depth=3\n"},
        {"option Evaluation=network", ""},
        {"option Evaluation=neural", "Error (Evaluation is classic or network): option Evaluation=neural\n"},
        {"option EvalFile=/no/such.net", "Error (/no/such.net: No such file or directory): evalfile\n"},
    };
    for (const Reply& r : rows) EXPECT_EQ(v2.engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    const std::string features = v2.engine.exchange("protover 2\n");
    for (const char* shown : {"Style -combo classic /// *strong", "Hash -spin 32 1", "Threads -spin 2 1",
                              "Ponder -check 0", "Learning -check 1"})
        EXPECT_NE(features.find(shown), std::string::npos) << shown << "\n" << features;
    EXPECT_EQ(v2.engine.quit(), 0);
}

TEST(Protocol2, GoWithoutAGameSaysSo) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("protover 2\n"), FEATURES);
    EXPECT_EQ(engine.exchange("go\n"),
              "Error (no game in progress: variant crazyhouse or variant bughouse starts one): go\n");
    EXPECT_EQ(engine.quit(), 0);
}

const std::string TOLD = "tellusererror Vantrel plays only crazyhouse and bughouse\n";
const std::string REFUSED = "Error (only crazyhouse and bughouse are played): ";
const std::string NORMAL_FEN = "rnbqkbnr/ppp2ppp/8/3pp3/4P3/2N5/PPPP1PPP/R1BQKBNR w KQkq - 0 3";

struct RefusalCase {
    const char* name;
    std::string lines;  // after the handshake
    std::string expected;
};

// A game of normal chess, as PyChess and xboard start one: "new" and no
// variant, or a variant the engine does not play. The user is told once, and
// each word that would play the game gets its Error line.
const RefusalCase REFUSALS[] = {
    {"SetboardMoveAndGo", "new\nforce\nsetboard " + NORMAL_FEN + "\ne4d5\ngo\n",
     TOLD + REFUSED + "setboard " + NORMAL_FEN + "\n" + REFUSED + "e4d5\n" + REFUSED + "go\n"},
    {"UsermovePlayotherAnalyze", "new\nusermove e2e4\nplayother\nanalyze\n",
     TOLD + REFUSED + "usermove e2e4\n" + REFUSED + "playother\n" + REFUSED + "analyze\n"},
    {"EditBlock", "new\nedit\n#\nKe1\nc\nKe8\n.\n", TOLD + REFUSED + "edit\n"},
    {"AWordIsNoMove", "new\nfoo\ne2e4\n", "Error (unknown command): foo\n" + TOLD + REFUSED + "e2e4\n"},
    {"VariantNormal", "new\nvariant normal\nsetboard " + NORMAL_FEN + "\n",
     TOLD + REFUSED + "variant normal\n" + REFUSED + "setboard " + NORMAL_FEN + "\n"},
    {"AnyOtherVariantWithoutNew", "variant suicide\ngo\n", TOLD + REFUSED + "variant suicide\n" + REFUSED + "go\n"},
    // A new game without a variant again: the user is told again.
    {"EachNewGameIsToldOnce", "new\ngo\nnew\ngo\ngo\n", TOLD + REFUSED + "go\n" + TOLD + REFUSED + "go\n" + REFUSED + "go\n"},
};

class Protocol2Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Protocol2Refusal, TheEngineTakesNoPartAndAVariantStartsItsOwnGame) {
    EngineFolders folders;
    EngineProcess e(folders);
    EXPECT_EQ(e.exchange("protover 2\ntime 300\notim 300\n"), FEATURES);
    EXPECT_EQ(e.exchange(GetParam().lines), GetParam().expected);
    usleep(300000);  // a search under way would have moved by now on three seconds
    EXPECT_EQ(e.exchange("result 1-0\n"), "");
    EXPECT_EQ(e.afterStartup().find("\nmove "), std::string::npos) << e.afterStartup();
    // Crazyhouse from a set position: the capture gives white a pawn to drop.
    EXPECT_EQ(e.exchange("variant crazyhouse\nforce\nsetboard " + NORMAL_FEN + "\ne4d5\ne5e4\nP@e6\n"), " \n");
    EXPECT_EQ(e.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(NormalChess, Protocol2Refusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto& row) { return std::string(row.param.name); });

// "new" ends the game the engine was thinking in: no move of it comes.
TEST(Protocol2, NewMidSearchLeavesTheOldGameUnplayed) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    e.send("time 100000\notim 100000\ngo\n");
    usleep(300000);  // the search is under way; its thinking lines may come before the refusal
    const std::string reply = e.exchange("new\nsetboard " + NORMAL_FEN + "\n");
    const std::string refusal = TOLD + REFUSED + "setboard " + NORMAL_FEN + "\n";
    EXPECT_EQ(reply.find(refusal) + refusal.size(), reply.size()) << reply;
    usleep(300000);
    e.exchange("");
    EXPECT_EQ(e.afterStartup().find("\nmove "), std::string::npos) << e.afterStartup();
    EXPECT_EQ(e.quit(), 0);
}

TEST(Protocol2, ExitOutsideAnalysisQuits) {
    Version2Engine v2;
    v2.engine.send("exit\n");
    EXPECT_EQ(v2.engine.waitForExit(), 0);
}

TEST(Protocol2, EditBlockSetsThePieces) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    // No line of the block is a move: nothing is answered.
    EXPECT_EQ(e.exchange("edit\n#\nKe1\nRa1\nPe4\nc\nKe8\nQd8\nxd8\n.\n"), "");
    // King and rook on their squares may castle; the pawn stands on e4.
    EXPECT_EQ(e.exchange("e1c1\ne8f8\ne4e5\n"), "");
    EXPECT_EQ(e.exchange("f8f7\nd2d4\n"), "Illegal move: d2d4\n");
    EXPECT_EQ(e.quit(), 0);
}

TEST(Protocol2, AnEditBlockThatIsNoPositionChangesNothing) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    EXPECT_EQ(e.exchange("edit\n#\nKe1\n.\n"), "Error (not one king of each colour): edit\n");
    EXPECT_EQ(e.exchange("edit\nZz9\nKe1 e2\n.\n"),
              "Error (unreadable edit line): Zz9\nError (unreadable edit line): Ke1 e2\n"
              "Error (position not set, the block had unreadable lines): edit\n");
    // The start position is untouched.
    EXPECT_EQ(e.exchange("e2e4\ne7e5\nundo\nundo\n"), "");
    EXPECT_EQ(e.quit(), 0);
}

TEST(Protocol2, HintNamesALegalMoveOnceTheEngineHasSearched) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    // The engine answers 1. e4 and ponders on the interface's reply.
    e.send("playother\ntime 300\notim 300\ne2e4\n");
    e.takeUntil("move ");
    e.takeUntil("\n");
    usleep(300000);
    // Pondering lines may come before the hint.
    const std::string reply = e.exchange("hint\n");
    const std::size_t at = reply.find("Hint: ");
    ASSERT_NE(at, std::string::npos) << reply;
    const std::string move = reply.substr(at + 6, reply.find('\n', at) - at - 6);
    // Played for the interface, the suggested move is legal.
    EXPECT_EQ(e.exchange("force\n" + move + "\n").find("Illegal"), std::string::npos) << move;
    EXPECT_EQ(e.quit(), 0);
}

TEST(Protocol2, PlayotherMakesTheEngineAnswerTheNextMove) {
    Version2Engine v2;
    EngineProcess& e = v2.engine;
    EXPECT_EQ(e.exchange("playother\n"), "");
    e.send("time 500\notim 500\ne2e4\n");
    EXPECT_TRUE(e.waitFor("move "));
    EXPECT_EQ(e.quit(), 0);
}

}  // namespace
}  // namespace vantrel
