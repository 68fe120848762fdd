// The UCI protocol: chosen by the first line, its command loop and refusals,
// the position reader's forms and errors, and searches that are stopped,
// pondered and asked about while they run. Also part of the thread
// sanitizer's run, with several search threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/tables.h"
#include "engine/uciposition.h"
#include "position/params.h"
#include "search/gamestate.h"
#include "search/search.h"
#include "search/ucireport.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"
#include "tests/rownames.h"

namespace vantrel {
namespace {

// ---------------------------------------------------------------------------
// The position reader, in the process.

struct PositionCase {
    const char* args;
    const char* error;  // nullptr: accepted
    int whitePawns, blackPawns, blackQueens;  // in hand
    Color sideToMove;
};

class UciPositionRows : public ::testing::TestWithParam<PositionCase> {};

TEST_P(UciPositionRows, SetsTheBoardOrKeepsIt) {
    const PositionCase& row = GetParam();
    startTestGame(true);
    Board& b = GameBoard;
    // A position the refused lines must leave standing.
    ASSERT_EQ(setUciPosition(b, "startpos moves e2e4 d7d5 e4d5", false), nullptr);
    const std::uint64_t before = b.hashKey;
    const char* error = setUciPosition(b, row.args, false);
    if (row.error == nullptr) {
        ASSERT_EQ(error, nullptr) << error;
        EXPECT_EQ(b.holdings[WHITE][PAWN], row.whitePawns);
        EXPECT_EQ(b.holdings[BLACK][PAWN], row.blackPawns);
        EXPECT_EQ(b.holdings[BLACK][QUEEN], row.blackQueens);
        EXPECT_EQ(b.sideToMove, row.sideToMove);
    } else {
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, row.error);
        EXPECT_EQ(b.hashKey, before);
        EXPECT_EQ(b.ply, 4);
    }
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

INSTANTIATE_TEST_SUITE_P(
    Rows, UciPositionRows,
    ::testing::Values(
        PositionCase{"startpos", nullptr, 0, 0, 0, WHITE},
        PositionCase{"startpos moves e2e4 d7d5 e4d5 d8d5", nullptr, 1, 1, 0, WHITE},
        // A drop with its letter in either case; the capture filled the hand.
        PositionCase{"startpos moves e2e4 d7d5 e4d5 d8d5 P@e4", nullptr, 0, 1, 0, BLACK},
        PositionCase{"startpos moves e2e4 d7d5 e4d5 d8d5 p@e4", nullptr, 0, 1, 0, BLACK},
        PositionCase{"fen rnbqkbnr/ppp1pppp/8/8/8/8/PPP1PPPP/RNB1KBNR[Pq] b KQkq - 0 3", nullptr, 1, 0, 1, BLACK},
        PositionCase{"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[-] w KQkq - 0 1", nullptr, 0, 0, 0, WHITE},
        PositionCase{"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1 moves g1f3", nullptr, 0, 0, 0, BLACK},
        // The hand as a ninth rank, and no counters.
        PositionCase{"fen rnbqkbnr/ppp2ppp/8/8/8/8/PPP2PPP/RNB1KBNR/PPq w KQkq -", nullptr, 2, 0, 1, WHITE},
        // A promotion in lower case; the promoted queen (~) goes back as a pawn.
        PositionCase{"fen 4k3/1P6/8/8/8/8/8/4K3[] w - - 0 1 moves b7b8q e8d7 b8b5 d7c7", nullptr, 0, 0, 0, WHITE},
        PositionCase{"fen 4k3/8/8/8/8/8/8/1Q~2K3[] b - - 0 1 moves e8d7 b1b5 d7c7 b5b6 c7b6", nullptr, 0, 1, 0, WHITE},
        PositionCase{"startpos moves e2e5", "illegal move e2e5", 0, 0, 0, WHITE},
        PositionCase{"startpos moves e2e4 0000", "illegal move 0000", 0, 0, 0, WHITE},
        PositionCase{"startpos moves P@e4", "illegal move P@e4", 0, 0, 0, WHITE},
        PositionCase{"startpos moves e2e4e", "illegal move e2e4e", 0, 0, 0, WHITE},
        PositionCase{"startpos e2e4", "expected moves, not e2e4", 0, 0, 0, WHITE},
        PositionCase{"", "position needs startpos or fen", 0, 0, 0, WHITE},
        PositionCase{"start", "position needs startpos or fen, not start", 0, 0, 0, WHITE},
        PositionCase{"fen", "position fen needs a FEN", 0, 0, 0, WHITE},
        PositionCase{"fen rnbqkbnr w", "malformed position", 0, 0, 0, WHITE},
        PositionCase{"fen 8/8/8/8/8/8/8/8[] w - - 0 1", "not one king of each colour", 0, 0, 0, WHITE},
        PositionCase{"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QQQQQQQQQQQQQQQQQ] w KQkq - 0 1",
                     "more than 16 pieces of a kind in hand", 0, 0, 0, WHITE}),
    [](const auto& row) { return rowName(row.param.args, row.index); });

// Bughouse rules: a capture gives the capturer nothing to drop.
TEST(UciPosition, BughouseKeepsCapturesOutOfTheHand) {
    startTestGame(false);
    EXPECT_STREQ(setUciPosition(GameBoard, "startpos moves e2e4 d7d5 e4d5 d8d5 P@e4", true), "illegal move P@e4");
    ASSERT_EQ(setUciPosition(GameBoard, "fen rnbqkbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[P] w KQkq - 0 3 moves P@e4",
                             true),
              nullptr);
    EXPECT_EQ(GameBoard.holdings[WHITE][PAWN], 0);
}

TEST(UciReport, ScoresAndMovesAsUciWritesThem) {
    struct {
        int score;
        const char* text;
    } rows[] = {{0, "cp 0"},
                {-137, "cp -137"},
                {MATE_SCORE - 10, "mate 1"},
                {MATE_SCORE - 30, "mate 2"},
                {-(MATE_SCORE - 20), "mate -1"},
                {-(MATE_SCORE - 40), "mate -2"}};
    for (const auto& row : rows) {
        char text[32];
        uciScoreText(row.score, text, sizeof text);
        EXPECT_STREQ(text, row.text) << row.score;
    }
    char text[MOVE_TEXT_SIZE];
    uciMoveText(encodeMove(makeSquare(4, 6), makeSquare(4, 7), PAWN, QUEEN), text);
    EXPECT_STREQ(text, "e7e8q");
    uciMoveText(encodeMove(DROP_MARK, makeSquare(4, 3), KNIGHT), text);
    EXPECT_STREQ(text, "N@e4");
}

// ---------------------------------------------------------------------------
// The command loop, in a process as an interface drives it.

struct UciEngine {
    EngineFolders folders;
    EngineProcess engine{folders};
    UciEngine() {
        engine.send("uci\n");
        engine.takeUntil("uciok\n");
    }
    ~UciEngine() { EXPECT_EQ(engine.stderrText(), ""); }
    // What the engine answers to lines, up to the readyok of an isready behind them.
    std::string answer(const std::string& lines) {
        engine.send(lines + "isready\n");
        std::string text = engine.takeUntil("readyok\n");
        return text.substr(0, text.size() - std::string("readyok\n").size());
    }
    std::string bestMoveLine(int timeoutMs = 20000) {
        engine.takeUntil("bestmove ", timeoutMs);
        return engine.takeUntil("\n", timeoutMs);
    }
    // The output of a search up to its bestmove line, which goes to best.
    std::string searchOutput(std::string& best) {
        std::string text = engine.takeUntil("bestmove ");
        best = engine.takeUntil("\n");
        if (!best.empty()) best.pop_back();
        return text;
    }
};

TEST(UciLoop, TheFirstLineChoosesTheProtocol) {
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.send("uci\n");
    const std::string hello = engine.takeUntil("uciok\n");
    for (const char* line : {"id name Vantrel 3k.Tarl200604b.Quick2rdP8\n", "id author the Vantrel developers\n",
                             "option name UCI_Variant type combo default crazyhouse var crazyhouse var bughouse\n",
                             "option name Hash type spin default 16 min 1 max 1048576\n",
                             "option name Threads type spin default 1 min 1 max 256\n",
                             "option name Style type combo default strong var classic var strong\n",
                             "option name EvalFile type string default <empty>\n",
                             "option name Evaluation type combo default network var classic var network\n",
                             "option name Clear Hash type button\n"})
        EXPECT_NE(hello.find(line), std::string::npos) << line << hello;
    EXPECT_EQ(engine.quit(), 0);

    // After any other first line, the word is no command of xboard's.
    // (The game-end notices xboard mode sends may come before or after.)
    EngineProcess xboard(folders);
    xboard.exchange("xboard\n");
    const std::string reply = xboard.exchange("uci\n");
    EXPECT_NE(reply.find("Illegal move: uci\n"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("uciok"), std::string::npos) << reply;
    EXPECT_EQ(xboard.quit(), 0);
}

struct LoopCase {
    const char* lines;
    const char* reply;
};

class UciLoopRows : public ::testing::TestWithParam<LoopCase> {};

TEST_P(UciLoopRows, AnswersAsExpected) {
    UciEngine u;
    EXPECT_EQ(u.answer(GetParam().lines), GetParam().reply);
    EXPECT_EQ(u.engine.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UciLoopRows,
    ::testing::Values(
        LoopCase{"", ""},
        LoopCase{"ucinewgame\nposition startpos moves e2e4\ndebug on\n", ""},
        LoopCase{"setoption name hash value 32\nsetoption name Threads value 2\nsetoption name Clear Hash\n", ""},
        LoopCase{"setoption name Style value classic\nsetoption name UCI_Variant value Bughouse\n", ""},
        LoopCase{"setoption name Ponder value false\n", ""},
        LoopCase{"setoption name Evaluation value network\n", ""},
        LoopCase{"setoption name EvalFile value /no/such.net\n",
                 "info string Error (/no/such.net: No such file or directory): setoption name EvalFile value /no/such.net\n"},
        LoopCase{"foo bar\n", "info string Error (unknown command): foo bar\n"},
        LoopCase{"setoption name Foo value 1\n", "info string Error (no such option): setoption name Foo value 1\n"},
        LoopCase{"setoption name Hash value 0\n",
                 "info string Error (the table size is a whole number of megabytes from 1 to 1048576): "
                 "setoption name Hash value 0\n"},
        LoopCase{"setoption name Threads value 257\n",
                 "info string Error (the thread count is a whole number from 1 to 256): "
                 "setoption name Threads value 257\n"},
        LoopCase{"setoption name Style value fast\n",
                 "info string Error (Style is classic or strong): setoption name Style value fast\n"},
        LoopCase{"setoption name UCI_Variant value chess\n",
                 "info string Error (UCI_Variant is crazyhouse or bughouse): setoption name UCI_Variant value chess\n"},
        LoopCase{"setoption name Hash\n", "info string Error (the option needs a value): setoption name Hash\n"},
        LoopCase{"setoption Hash 3\n",
                 "info string Error (setoption needs: name NAME [value VALUE]): setoption Hash 3\n"},
        LoopCase{"position fen foo\n", "info string Error (malformed position): position fen foo\n"},
        LoopCase{"position startpos moves e2e4 e7e5 e4e5\n",
                 "info string Error (illegal move e4e5): position startpos moves e2e4 e7e5 e4e5\n"},
        LoopCase{"stop\nponderhit\n", ""}),
    [](const auto& row) { return rowName(row.param.lines, row.index); });

// The last info line before bestmove, for its fields.
std::string lastInfo(const std::string& text) {
    const std::size_t end = text.rfind("info depth");
    return end == std::string::npos ? "" : text.substr(end, text.find('\n', end) - end);
}

// A drop mates at once: both styles find it and say so.
TEST(UciSearch, BothStylesFindTheMatingDrop) {
    for (const char* style : {"classic", "strong"}) {
        UciEngine u;
        u.engine.send(std::string("setoption name Style value ") + style +
                      "\nposition fen 6k1/5ppp/8/8/8/8/8/K7[Q] w - - 0 1\ngo depth 3\n");
        std::string best;
        const std::string text = u.searchOutput(best);
        const std::string info = lastInfo(text);
        EXPECT_NE(info.find(" score mate 1 "), std::string::npos) << style << "\n" << text;
        for (const char* field : {" seldepth ", " multipv 1 ", " nodes ", " nps ", " hashfull ", " time ", " pv Q@"})
            EXPECT_NE(info.find(field), std::string::npos) << style << " " << field << "\n" << info;
        EXPECT_TRUE(best == "Q@a8" || best == "Q@b8" || best == "Q@c8" || best == "Q@d8" || best == "Q@e8")
            << style << " " << best;
        EXPECT_EQ(u.engine.quit(), 0);
    }
}

// Bughouse: the hands come with the FEN, and both styles answer with a move
// that is legal by bughouse rules (checked here by the position reader).
TEST(UciSearch, BughouseThroughUci) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[NNpp] w KQkq - 2 3";
    for (const char* style : {"classic", "strong"}) {
        UciEngine u;
        u.engine.send(std::string("setoption name UCI_Variant value bughouse\nsetoption name Style value ") + style +
                      "\nposition fen " + fen + "\ngo wtime 3000 btime 3000\n");
        std::string best;
        u.searchOutput(best);
        const std::string move = best.substr(0, best.find(' '));
        startTestGame(false);
        EXPECT_EQ(setUciPosition(GameBoard, ("fen " + fen + " moves " + move).c_str(), true), nullptr)
            << style << " " << best;
        EXPECT_EQ(u.engine.quit(), 0);
    }
}

TEST(UciSearch, NoLegalMoveGivesTheNullMove) {
    UciEngine u;
    u.engine.send("position fen 7k/8/8/8/8/8/5PPP/r5K1[] w - - 0 1\ngo depth 5\n");
    EXPECT_EQ(u.engine.takeUntil("bestmove 0000\n"), "info depth 0 score mate 0\ninfo string no legal move\nbestmove 0000\n");
    // Stalemate: no move, and no mate either.
    u.engine.send("position fen 7k/5Q2/6K1/8/8/8/8/8[] b - - 0 1\ngo infinite\n");
    EXPECT_FALSE(u.engine.waitFor("bestmove", 300)) << "an infinite search ended by itself";
    u.engine.send("stop\n");
    EXPECT_EQ(u.engine.takeUntil("bestmove 0000\n"), "info depth 0 score cp 0\ninfo string no legal move\nbestmove 0000\n");
    EXPECT_EQ(u.engine.quit(), 0);
}

// A refused position leaves the last one standing: the search is Black's.
TEST(UciSearch, ARefusedPositionKeepsTheOldOne) {
    UciEngine u;
    u.engine.send("position fen k7/8/8/8/8/8/PPP5/1K6[q] b - - 0 1\nposition startpos moves e2e5\ngo depth 3\n");
    const std::string best = u.bestMoveLine();
    // Drops are written with the piece in capitals, whichever side drops.
    EXPECT_EQ(best.substr(0, 2), "Q@") << best;
    EXPECT_EQ(best[3], '1') << best;
    EXPECT_EQ(u.engine.quit(), 0);
}

std::uint64_t nodesOf(const std::string& info) {
    const std::size_t at = info.find(" nodes ");
    return at == std::string::npos ? 0 : std::stoull(info.substr(at + 7));
}

TEST(UciSearch, NodeAndDepthLimits) {
    for (const char* style : {"classic", "strong"}) {
        UciEngine u;
        u.engine.send(std::string("setoption name Style value ") + style + "\nposition startpos\ngo nodes 30000\n");
        std::string best;
        const std::uint64_t nodes = nodesOf(lastInfo(u.searchOutput(best)));
        EXPECT_GE(nodes, 30000u) << style;
        EXPECT_LT(nodes, 32000u) << style;
        // A new game empties the table: a root entry of the last search would
        // otherwise be played at its own depth (the classic style's draws vary).
        u.engine.send("ucinewgame\nposition startpos moves e2e4\ngo depth 4\n");
        const std::string info = lastInfo(u.searchOutput(best));
        EXPECT_EQ(info.substr(0, 13), "info depth 4 ") << style << " " << info;
        EXPECT_EQ(u.engine.quit(), 0);
    }
}

int timeOf(const std::string& info) {
    const std::size_t at = info.find(" time ");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// A fixed time is kept, and the clock's cap holds even when the interface
// says the whole clock is for this one move.
TEST(UciSearch, MoveTimeAndTheClocksCap) {
    UciEngine u;
    std::string best;
    u.engine.send("position startpos\ngo movetime 400\n");
    const int fixed = timeOf(lastInfo(u.searchOutput(best)));
    EXPECT_GE(fixed, 150);
    EXPECT_LE(fixed, 1000);
    // A long search names the root move it is on.
    u.engine.send("position startpos\ngo infinite\n");
    EXPECT_TRUE(u.engine.waitFor(" currmove ", 15000));
    u.engine.send("stop\n");
    u.searchOutput(best);
    // Only the opponent's clock: it stands for the engine's too.
    u.engine.send("position startpos\ngo btime 3000\n");
    EXPECT_LE(timeOf(lastInfo(u.searchOutput(best))), 1500);
    // A tenth of what lies above the reserve: 170 ms of the 2 s.
    u.engine.send("position startpos moves e2e4\ngo wtime 100000 btime 2000 movestogo 1\n");
    const int capped = timeOf(lastInfo(u.searchOutput(best)));
    EXPECT_GE(capped, 0);
    EXPECT_LE(capped, 600);
    EXPECT_EQ(u.engine.quit(), 0);
}

// A whole game on one line: far past the xboard console's 511 characters.
TEST(UciSearch, APositionLineWithALongGame) {
    UciEngine u;
    std::string line = "position startpos moves";
    for (int i = 0; i < 60; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    line += " e2e4\n";
    ASSERT_GT(line.size(), 1200u);
    EXPECT_EQ(u.answer(line), "");
    u.engine.send("go depth 2\n");
    const std::string best = u.bestMoveLine();
    EXPECT_FALSE(best.empty());
    EXPECT_EQ(u.engine.quit(), 0);
}

// isready is answered during the search, which only stop ends; then a
// pondering search ends on ponderhit with a move on the clock, or on stop.
TEST(UciSearch, IsreadyStopAndPonderhitDuringASearch) {
    UciEngine u;
    u.answer("setoption name Threads value 3\n");
    u.engine.send("position startpos\ngo infinite\n");
    u.engine.takeUntil("info depth 5 ");
    u.engine.send("isready\n");
    const std::string meanwhile = u.engine.takeUntil("readyok\n");
    EXPECT_EQ(meanwhile.find("bestmove"), std::string::npos) << meanwhile;
    EXPECT_FALSE(u.engine.waitFor("bestmove", 300)) << "an infinite search ended by itself";
    u.engine.send("stop\n");
    EXPECT_FALSE(u.bestMoveLine().empty());

    u.engine.send("position startpos moves e2e4 e7e5\ngo ponder wtime 2000 btime 2000\n");
    EXPECT_FALSE(u.engine.waitFor("bestmove", 500)) << "pondering played a move";
    u.engine.send("ponderhit\n");
    const std::string afterHit = u.bestMoveLine(5000);
    EXPECT_FALSE(afterHit.empty());

    u.engine.send("position startpos moves e2e4\ngo ponder wtime 2000 btime 2000\n");
    EXPECT_FALSE(u.engine.waitFor("bestmove", 300));
    u.engine.send("stop\n");
    EXPECT_FALSE(u.bestMoveLine(5000).empty());

    // A ponderhit or stop that comes before the search has begun still ends it.
    u.engine.send("position startpos moves e2e4\ngo ponder wtime 2000 btime 2000\nponderhit\n");
    EXPECT_FALSE(u.bestMoveLine(5000).empty());
    u.engine.send("position startpos moves e2e4\ngo infinite\nstop\n");
    EXPECT_FALSE(u.bestMoveLine(5000).empty());

    // A new position and go in the middle of a search end it: two bestmoves.
    u.engine.send("position startpos\ngo infinite\n");
    u.engine.takeUntil("info depth 4 ");
    u.engine.send("position startpos moves d2d4\ngo depth 3\n");
    const std::string first = u.bestMoveLine(5000);
    const std::string second = u.bestMoveLine(5000);
    // White's move from the start, then Black's after d2d4.
    ASSERT_GE(first.size(), 4u);
    ASSERT_GE(second.size(), 4u);
    EXPECT_TRUE(first[1] == '1' || first[1] == '2') << first;
    EXPECT_TRUE(second[1] == '7' || second[1] == '8' || second[1] == '@') << second;
    EXPECT_EQ(u.engine.quit(), 0);
}

TEST(UciSearch, EndOfInputDuringASearchEndsTheRun) {
    UciEngine u;
    u.engine.send("setoption name Threads value 2\nposition startpos\ngo infinite\n");
    u.engine.takeUntil("info depth 3 ");
    u.engine.closeInput();
    EXPECT_EQ(u.engine.waitForExit(), 0);
}

}  // namespace
}  // namespace vantrel
