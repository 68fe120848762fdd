// The arena's refereeing, played out with scripted engines (tests/data/fake-engine).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "tools/arena/openings.h"
#include "tools/arena/referee.h"
#include "tests/rownames.h"

using namespace vantrel::arena;

namespace {

std::string fakeEngine(std::initializer_list<std::string> plays) {
    std::string command = std::string("bash '") + VANTREL_TEST_DATA + "/fake-engine'";
    for (const std::string& p : plays) command += " '" + p + "'";
    return command;
}

struct Played {
    GameOutcome outcome;
    std::vector<std::string> log;
};

// Plays round 1 of the configuration and keeps its log.
Played playRound(const MatchConfig& config) {
    const std::string path = testing::TempDir() + "arena-" + std::to_string(getpid()) + ".log";
    Played p;
    {
        ArenaLog log;
        EXPECT_TRUE(log.open(path));
        p.outcome = playGame(config, 1, log);
    }
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) p.log.push_back(line);
    std::remove(path.c_str());
    return p;
}

// Round 1 with the given engines named in order; a short clock keeps stalls short.
Played playRound(bool bughouse, std::vector<std::pair<std::string, std::string>> engines, int baseMs = 3000,
                 int maxMoves = 150, int maxPtells = 200, std::vector<std::string> opening = {}) {
    MatchConfig config;
    if (!opening.empty()) config.openings.push_back(opening);
    config.bughouse = bughouse;
    for (auto& [name, command] : engines) config.engines.push_back({command, name});
    config.baseMs = baseMs;
    config.maxMoves = maxMoves;
    config.maxPtells = maxPtells;
    config.featureTimeoutMs = 500;
    config.quitGraceMs = 300;
    return playRound(config);
}

// The log's lines of one engine in one direction, without time and padding.
std::vector<std::string> logged(const Played& p, const std::string& who, char direction) {
    std::vector<std::string> lines;
    for (const std::string& line : p.log) {
        std::istringstream in(line);
        std::string time, name, dir;
        in >> time >> name >> dir;
        if (name != who || dir.size() != 1 || dir[0] != direction) continue;
        std::string rest;
        std::getline(in, rest);
        lines.push_back(rest.empty() ? rest : rest.substr(1));
    }
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l == text) return true;
    return false;
}

TEST(ArenaCrazyhouse, MateEndsTheGameAndIsRecorded) {
    Played p = playRound(false, {{"w", fakeEngine({"f2f3", "g2g4"})}, {"b", fakeEngine({"e7e5", "d8h4"})}});
    EXPECT_EQ(p.outcome.result, "0-1");
    EXPECT_EQ(p.outcome.reason, "Black mates");
    EXPECT_EQ(p.outcome.points, (std::vector<double>{0.0, 1.0}));
    const std::string& pgn = p.outcome.record;
    EXPECT_NE(pgn.find("[White \"w\"]\n[Black \"b\"]\n[Variant \"crazyhouse\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Result \"0-1\"]"), std::string::npos);
    EXPECT_NE(pgn.find("1. f3 {3.0} 1... e5 {3.0} 2. g4 {3.0} 2... Qh4# {3.0} {Black mates} 0-1"), std::string::npos)
        << pgn;
    // Clocks in centiseconds go before every "go" and every relayed move.
    const std::vector<std::string> toWhite = logged(p, "w", '>');
    const std::vector<std::string> expected = {"time 300", "otim 300", "go"};
    EXPECT_NE(std::search(toWhite.begin(), toWhite.end(), expected.begin(), expected.end()), toWhite.end());
    EXPECT_TRUE(contains(logged(p, "b", '>'), "variant crazyhouse"));
    EXPECT_TRUE(contains(logged(p, "b", '>'), "f2f3"));
    EXPECT_TRUE(contains(logged(p, "w", '>'), "result 0-1 {Black mates}"));
}

struct Misbehaviour {
    const char* what;
    std::initializer_list<std::string> white, black;
    const char* result;
    const char* reason;
};

const Misbehaviour MISBEHAVIOURS[] = {
    {"illegal move", {"e2e5"}, {}, "0-1", "White made an illegal move: e2e5"},
    {"drop from an empty hand", {"e2e4", "N@f3"}, {"e7e5"}, "0-1", "White made an illegal move: N@f3"},
    {"unreadable move", {"e2e4"}, {"banana"}, "1-0", "Black made an illegal move: banana"},
    {"crash", {"e2e4"}, {"crash"}, "1-0", "Black (b) crashed"},
    {"stall", {"stall"}, {}, "0-1", "White forfeits on time"},
    {"resign", {"e2e4", "resign"}, {"e7e5"}, "0-1", "White resigns"},
    {"result line of its own loss", {"e2e4"}, {"say:1-0 {Black resigns}"}, "1-0", "Black resigns"},
    {"refusing a legal move", {"e2e4"}, {"say:Illegal move: e2e4"}, "1-0", "Black (b) refused the legal move e2e4"},
    {"move limit", {"g1f3", "f3g1"}, {"g8f6", "f6g8"}, "1/2-1/2", "move limit"},
    {"repetition", {"g1f3", "f3g1", "g1f3", "f3g1"}, {"g8f6", "f6g8", "g8f6", "f6g8"}, "1/2-1/2",
     "threefold repetition"},
};

class ArenaAdjudication : public testing::TestWithParam<Misbehaviour> {};

TEST_P(ArenaAdjudication, EndsTheGameAgainstTheCulprit) {
    const Misbehaviour& m = GetParam();
    const int maxMoves = std::string(m.what) == "move limit" ? 2 : 150;
    Played p = playRound(false, {{"w", fakeEngine(m.white)}, {"b", fakeEngine(m.black)}}, 1000, maxMoves);
    EXPECT_EQ(p.outcome.result, m.result) << m.what;
    EXPECT_EQ(p.outcome.reason, m.reason) << m.what;
}

INSTANTIATE_TEST_SUITE_P(Arena, ArenaAdjudication, testing::ValuesIn(MISBEHAVIOURS),
                         [](const auto& row) { return vantrel::rowName(row.param.what, row.index); });

TEST(ArenaCrazyhouse, ClaimedWinTheBoardDoesNotShowIsIgnored) {
    Played p = playRound(false, {{"w", fakeEngine({"say:1-0 {White mates}", "e2e4", "resign"})},
                                 {"b", fakeEngine({"e7e5"})}});
    EXPECT_EQ(p.outcome.reason, "White resigns");
    EXPECT_EQ(p.outcome.faults[0].illegalMoves, 0);
}

TEST(ArenaCrazyhouse, StalledEngineIsKilledAndCountedAsTimeForfeit) {
    Played p = playRound(false, {{"w", fakeEngine({"e2e4"})}, {"b", fakeEngine({"stall"})}}, 500);
    EXPECT_EQ(p.outcome.reason, "Black forfeits on time");
    EXPECT_EQ(p.outcome.faults[1].timeForfeits, 1);
    bool killed = false;
    for (const std::string& line : p.log) killed |= line.find("b did not quit; killed") != std::string::npos;
    EXPECT_TRUE(killed);
}

// Board A: aw (white) against ab; board B: bw against bb. aw and bb are partners.
TEST(ArenaBughouse, CapturedPiecesChangeBoardsAndPromotedOnesComeBackAsPawns) {
    Played p = playRound(true, {{"aw", fakeEngine({"h2h3", "wait:holding ?P]*", "P@a7", "a7b8q", "wait:never"})},
                                {"bb", fakeEngine({"d7d5", "d5e4", "wait:holding ?P]*", "resign"})},
                                {"ab", fakeEngine({"a7a5", "h7h6", "a8b8", "wait:never"})},
                                {"bw", fakeEngine({"e2e4", "b1c3", "wait:holding ?P] ?N]", "P@d6", "wait:never"})}},
                         5000);
    EXPECT_EQ(p.outcome.result, "0-1");
    EXPECT_EQ(p.outcome.reason, "Black B resigns");
    // B's capture feeds A's white; A's captures feed B, the promoted queen as a pawn.
    for (const char* who : {"aw", "ab"}) {
        EXPECT_TRUE(contains(logged(p, who, '>'), "holding [P] []")) << who;
        EXPECT_TRUE(contains(logged(p, who, '>'), "holding [] []")) << who;  // after the drop
    }
    for (const char* who : {"bw", "bb"}) {
        EXPECT_TRUE(contains(logged(p, who, '>'), "holding [] [N]")) << who;
        EXPECT_TRUE(contains(logged(p, who, '>'), "holding [P] [N]")) << who;
        EXPECT_FALSE(contains(logged(p, who, '>'), "holding [Q] [N]")) << who;
    }
    EXPECT_TRUE(contains(logged(p, "aw", '>'), "variant bughouse"));
    EXPECT_TRUE(contains(logged(p, "aw", '>'), "partner bb"));
    EXPECT_TRUE(contains(logged(p, "bw", '>'), "partner ab"));
    const std::string& bpgn = p.outcome.record;
    for (const char* text : {"[WhiteA \"aw\"]", "[BlackB \"bb\"]", "1A. h3", "1a. a5", "1B. e4", "1b. d5",
                             "2b. dxe4", "2A. P@a7", "3A. axb8=Q", "3a. Rxb8", "3B. P@d6", "{Black B resigns} 0-1"})
        EXPECT_NE(bpgn.find(text), std::string::npos) << text << "\n" << bpgn;
}

TEST(ArenaBughouse, CheckADropCouldBlockIsNoMateAndTheSideWaits) {
    // Qh4+ after f3 and g4 mates in crazyhouse; here white waits for a piece from its partner.
    Played p = playRound(true, {{"aw", fakeEngine({"f2f3", "g2g4", "wait:holding ?P]*", "P@g3", "wait:never"})},
                                {"bb", fakeEngine({"d7d5", "d5e4", "wait:never"})},
                                {"ab", fakeEngine({"e7e5", "d8h4", "resign"})},
                                {"bw", fakeEngine({"e2e4", "b1c3", "wait:never"})}},
                         5000);
    EXPECT_EQ(p.outcome.reason, "Black A resigns");
    EXPECT_EQ(p.outcome.result, "1-0");
    EXPECT_NE(p.outcome.record.find("2a. Qh4+"), std::string::npos) << p.outcome.record;
    EXPECT_NE(p.outcome.record.find("3A. P@g3"), std::string::npos) << p.outcome.record;
}

TEST(ArenaBughouse, MateOnBoardBWinsForTheMatersTeam) {
    // A contact mate: no drop can parry it, so it ends the game in bughouse too.
    Played p = playRound(true, {{"aw", fakeEngine({"wait:never"})},
                                {"bb", fakeEngine({"e7e5", "b8c6", "g8f6"})},
                                {"ab", fakeEngine({})},
                                {"bw", fakeEngine({"e2e4", "f1c4", "d1h5", "h5f7"})}});
    EXPECT_EQ(p.outcome.reason, "White B mates");
    EXPECT_EQ(p.outcome.result, "0-1");  // results read from white on board A, whose team lost
    EXPECT_EQ(p.outcome.points, (std::vector<double>{0.0, 0.0, 1.0, 1.0}));
    EXPECT_NE(p.outcome.record.find("4B. Qxf7#"), std::string::npos) << p.outcome.record;
    EXPECT_TRUE(contains(logged(p, "bb", '>'), "result 1-0 {White B mates}"));
    EXPECT_TRUE(contains(logged(p, "aw", '>'), "result 0-1 {White B mates}"));
}

TEST(ArenaBughouse, PartnerTellsAreRelayedUpToTheLimit) {
    Played p = playRound(true, {{"aw", fakeEngine({"ptell:hello partner", "ptell:second", "e2e4", "wait:never"})},
                                {"bb", fakeEngine({"wait:never"})},
                                {"ab", fakeEngine({"resign"})},
                                {"bw", fakeEngine({"e2e4", "wait:never"})}},
                         3000, 150, 1);
    EXPECT_EQ(p.outcome.reason, "Black A resigns");
    EXPECT_TRUE(contains(logged(p, "bb", '>'), "ptell hello partner"));
    EXPECT_FALSE(contains(logged(p, "bb", '>'), "ptell second"));
    EXPECT_FALSE(contains(logged(p, "ab", '>'), "ptell hello partner"));
    // ab resigned, so its partner bw loses with it.
    EXPECT_EQ(p.outcome.points, (std::vector<double>{1.0, 1.0, 0.0, 0.0})) << "engines in order aw bb ab bw";
}

TEST(ArenaBughouse, TeamsSwapColoursInTheSecondRound) {
    MatchConfig config;
    config.bughouse = true;
    for (const char* name : {"t1a", "t1b", "t2a", "t2b"}) config.engines.push_back({fakeEngine({"resign"}), name});
    config.featureTimeoutMs = 500;
    config.quitGraceMs = 300;
    ArenaLog log;
    GameOutcome o = playGame(config, 2, log);
    // Round 2: t2a is white on A, t1b white on B; one of the two white engines resigns first.
    EXPECT_NE(o.record.find("[WhiteA \"t2a\"]\n[BlackA \"t1a\"]\n[WhiteB \"t1b\"]\n[BlackB \"t2b\"]"), std::string::npos)
        << o.record;
    EXPECT_EQ(o.points[0], o.points[1]);
    EXPECT_EQ(o.points[2], o.points[3]);
    EXPECT_EQ(o.points[0] + o.points[2], 1.0);
}

}  // namespace

namespace {

struct BookLine {
    const char* epd;
    int maxPlies;
    std::vector<std::string> moves;  // empty: no line reaches it
};

const BookLine BOOK_LINES[] = {
    {"rnbqkb1r/pppp1ppp/5n2/4p3/2B1P3/2N5/PPPP1PPP/R1BQK1NR[] b KQkq - 3 3;", 6,
     {"e2e4", "e7e5", "f1c4", "g8f6", "b1c3"}},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", 6, {}},
    // Holdings take a capture to reach: 1. e4 d5 2. exd5.
    {"rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR[P] b KQkq - 0 2", 6, {"e2e4", "d7d5", "e4d5"}},
    // A white pawn on e5 with black to move needs five plies at least; none of three reaches it.
    {"rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR[] b KQkq - 0 1", 3, {}},
};

class ArenaBook : public testing::TestWithParam<BookLine> {};

TEST_P(ArenaBook, FindsTheMovesThatReachThePosition) {
    const BookLine& c = GetParam();
    std::string error;
    EXPECT_EQ(lineToPosition(c.epd, c.maxPlies, error), c.moves)
        << c.epd << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(Arena, ArenaBook, testing::ValuesIn(BOOK_LINES), [](const auto& row) {
    return vantrel::rowName(std::string(row.param.moves.empty() ? "unreachable " : "reached ") + row.param.epd, row.index);
});

TEST(ArenaBook, UnreadableLinesAreRefusedWithAReason) {
    for (const char* epd : {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN[] w KQkq -",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[K] w KQkq -",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] x KQkq -"}) {
        std::string error;
        EXPECT_TRUE(lineToPosition(epd, 6, error).empty()) << epd;
        EXPECT_FALSE(error.empty()) << epd;
    }
}

TEST(ArenaCrazyhouse, OpeningIsSentAsMovesInForceModeAndBothSidesPlayOn) {
    Played p = playRound(false, {{"w", fakeEngine({"d1h5", "h5f7"})}, {"b", fakeEngine({"b8c6"})}}, 3000, 150, 200,
                         {"e2e4", "e7e5", "f1c4", "g8f6"});
    EXPECT_EQ(p.outcome.result, "1-0") << p.outcome.reason;
    EXPECT_NE(p.outcome.record.find("1. e4 {3.0} 1... e5 {3.0} 2. Bc4 {3.0} 2... Nf6 {3.0} 3. Qh5"),
              std::string::npos)
        << p.outcome.record;
    // The engine not to move waits in force mode and is told to go after the first move it receives.
    const std::vector<std::string> toBlack = logged(p, "b", '>');
    const std::vector<std::string> expected = {"force", "e2e4", "e7e5", "f1c4", "g8f6"};
    EXPECT_NE(std::search(toBlack.begin(), toBlack.end(), expected.begin(), expected.end()), toBlack.end());
    const std::vector<std::string> then = {"d1h5", "go"};
    EXPECT_NE(std::search(toBlack.begin(), toBlack.end(), then.begin(), then.end()), toBlack.end());
}

std::size_t indexOf(const std::vector<std::string>& lines, const std::string& text) {
    return std::size_t(std::find(lines.begin(), lines.end(), text) - lines.begin());
}

// The engine speaks protocol 2: its set-up is confirmed by ping before the
// clocks start; an engine that did not announce ping is not asked.
TEST(ArenaCrazyhouse, EnginesThatAnnouncePingConfirmTheirSetUpFirst) {
    const Played p = playRound(false, {{"vantrel", VANTREL_BINARY}, {"fake", fakeEngine({"resign"})}});
    const std::vector<std::string> sent = logged(p, "vantrel", '>');
    ASSERT_TRUE(contains(sent, "ping 1"));
    ASSERT_TRUE(contains(sent, "go"));
    EXPECT_LT(indexOf(sent, "ping 1"), indexOf(sent, "go"));
    EXPECT_TRUE(contains(logged(p, "vantrel", '<'), "pong 1"));
    EXPECT_FALSE(contains(logged(p, "fake", '>'), "ping 1"));
    EXPECT_EQ(p.outcome.result, "1-0");
}

}  // namespace

namespace {

// Each engine runs in a folder of its own: a relative path must already
// name the engine from the arena's folder, and a missing one is said plainly.
TEST(ArenaCommands, RelativePathsAreMadeAbsoluteAndMissingProgramsNamed) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string data = VANTREL_TEST_DATA;
    ASSERT_EQ(chdir(data.c_str()), 0);
    MatchConfig config;
    config.engines = {{"../data/fake-engine e2e4", ""}, {"bash ../data/fake-engine", ""}, {"/bin/true x/y", ""}};
    std::string error;
    EXPECT_TRUE(resolveEngineCommands(config, error)) << error;
    EXPECT_EQ(config.engines[0].command, data + "/../data/fake-engine e2e4");
    EXPECT_EQ(config.engines[1].command, "bash " + data + "/../data/fake-engine");
    EXPECT_EQ(config.engines[2].command, "/bin/true x/y");  // names no file here: left as it is
    for (const char* missing : {"build/no-such-engine", "no-such-engine-anywhere --x"}) {
        MatchConfig bad;
        bad.engines = {{missing, ""}};
        EXPECT_FALSE(resolveEngineCommands(bad, error)) << missing;
        EXPECT_EQ(error, std::string("engine command not found: ") + missing);
    }
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace

namespace {

// A partner asks the engine to sit and then waits on its own board: the
// engine sits, but moves while its own clock still has its floor on it
// (5 s of its 10), and the team's game is not lost on its clock.
TEST(ArenaBughouse, ASittingEngineMovesBeforeItsFlag) {
    MatchConfig config;
    config.bughouse = true;
    const std::string engine = std::string(VANTREL_BINARY) + " -nullreduct 2 -nkfactor 8 -bcfactor 5 -defactor 2";
    config.engines = {{engine, "vantrel"},
                      {fakeEngine({"ptell:sit", "e7e5", "wait:never"}), "partner"},
                      {engine, "opponent"},
                      {fakeEngine({"e2e4", "wait:never"}), "other"}};
    config.baseMs = 10000;
    config.featureTimeoutMs = 500;
    config.quitGraceMs = 300;
    config.workdir = testing::TempDir() + "arena-sit-" + std::to_string(getpid());
    const Played p = playRound(config);
    std::filesystem::remove_all(config.workdir);
    EXPECT_TRUE(contains(logged(p, "vantrel", '<'), "tellics ptell sitting")) << p.outcome.reason;
    EXPECT_TRUE(contains(logged(p, "vantrel", '<'), "tellics ptell moving on, my clock is low"));
    EXPECT_EQ(p.outcome.faults[0].timeForfeits, 0) << p.outcome.reason;
    EXPECT_EQ(p.outcome.reason, "White B forfeits on time");  // the stalled board ends it
}

}  // namespace

// The engine against itself across the two protocols, pondering, from an
// opening: every move the UCI side sends is played, and no side errs.
TEST(ArenaUci, VantrelInUciAgainstVantrelInXboard) {
    MatchConfig config;
    const std::string work = testing::TempDir() + "arena-uci-" + std::to_string(getpid());
    config.workdir = work;
    config.engines.push_back({VANTREL_BINARY, "uci", true});
    config.engines.push_back({VANTREL_BINARY, "xboard", false});
    config.openings.push_back({"e2e4", "d7d5", "e4d5"});
    config.baseMs = 4000;
    config.incrementMs = 100;
    config.ponder = true;
    config.featureTimeoutMs = 1000;
    for (int round : {1, 2}) {
        const std::string path = work + "-" + std::to_string(round) + ".log";
        GameOutcome o;
        {
            ArenaLog log;
            ASSERT_TRUE(log.open(path));
            o = playGame(config, round, log);
        }
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        EXPECT_TRUE(o.result == "1-0" || o.result == "0-1" || o.result == "1/2-1/2") << o.reason;
        for (const ProtocolFaults& f : o.faults) {
            EXPECT_EQ(f.illegalMoves + f.crashes + f.timeForfeits + f.rejectedLegalMoves + f.errorLines, 0)
                << o.reason;
        }
        // The UCI side was told the game and the clocks, and pondered.
        EXPECT_NE(log.find("> position startpos moves e2e4 d7d5 e4d5"), std::string::npos);
        EXPECT_NE(log.find(" wtime "), std::string::npos);
        EXPECT_NE(log.find("go ponder "), std::string::npos);
        EXPECT_GE(std::count(o.record.begin(), o.record.end(), '.'), 6) << o.record;
        std::remove(path.c_str());
    }
    std::filesystem::remove_all(work);
}

// The event stream a board server reads: the capture game above, seen line by line.
TEST(ArenaEvents, EveryMoveCarriesBothBoardsWithTheirHandsAndClocks) {
    const std::string path = testing::TempDir() + "arena-events-" + std::to_string(getpid()) + ".jsonl";
    MatchConfig config;
    config.bughouse = true;
    config.baseMs = 5000;
    config.featureTimeoutMs = 500;
    config.quitGraceMs = 300;
    const std::pair<const char*, std::string> engines[] = {
        {"aw", fakeEngine({"h2h3", "wait:holding ?P]*", "P@a7", "a7b8q", "wait:never"})},
        {"bb", fakeEngine({"ptell:x \"y\"", "say:tellics whisper hi", "d7d5", "d5e4", "wait:holding ?P]*", "resign"})},
        {"ab", fakeEngine({"a7a5", "h7h6", "a8b8", "wait:never"})},
        {"bw", fakeEngine({"e2e4", "b1c3", "wait:holding ?P] ?N]", "P@d6", "wait:never"})}};
    for (const auto& [name, command] : engines) config.engines.push_back({command, name});
    EventStream events;
    std::string error;
    ASSERT_TRUE(events.open(path, error)) << error;
    config.events = &events;
    const Played p = playRound(config);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(path.c_str());
    auto lineWith = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return l;
        return std::string("(no line with " + text + ")");
    };
    const std::string start = lineWith("\"type\":\"start\"");
    EXPECT_NE(start.find("\"seats\":[\"aw\",\"ab\",\"bw\",\"bb\"],\"baseMs\":5000"), std::string::npos) << start;
    EXPECT_NE(start.find("\"clocks\":[5000,5000]"), std::string::npos) << start;
    // bb (black B) takes on e4: the white pawn goes to aw, white on board A.
    const std::string take = lineWith("\"san\":\"dxe4\"");
    EXPECT_NE(take.find("\"board\":1,\"color\":\"b\",\"number\":2,\"move\":\"d5e4\""), std::string::npos) << take;
    // How far board A has got by then depends on the engines' pace; its hand does not.
    const std::size_t fenA = take.find("\"fen\":\"");
    ASSERT_NE(fenA, std::string::npos) << take;
    const std::string boardA = take.substr(fenA + 7, take.find('"', fenA + 7) - (fenA + 7));
    EXPECT_NE(boardA.find("/RNBQKBNR[P] "), std::string::npos) << take;
    EXPECT_NE(take.find("/PPPP1PPP/R1BQKBNR[] w KQkq - 0 3\""), std::string::npos) << take;
    // The promoted queen is marked, so that a capture of it is known to give a pawn.
    EXPECT_NE(lineWith("\"san\":\"axb8=Q\"").find("\"fen\":\"rQ~bqkbnr/"), std::string::npos)
        << lineWith("\"san\":\"axb8=Q\"");
    // Taken back, it reaches white on board B as a pawn, beside the knight it took.
    EXPECT_NE(lineWith("\"san\":\"Rxb8\"").find("R1BQKBNR[Pn] w KQkq - 0 3\""), std::string::npos)
        << lineWith("\"san\":\"Rxb8\"");
    EXPECT_NE(lineWith("\"type\":\"ptell\"").find("\"from\":3,\"to\":0,\"text\":\"x \\\"y\\\"\""), std::string::npos)
        << lineWith("\"type\":\"ptell\"");
    EXPECT_NE(lineWith("\"type\":\"tellics\"").find("\"from\":3,\"text\":\"whisper hi\""), std::string::npos)
        << lineWith("\"type\":\"tellics\"");
    const std::string end = lines.empty() ? "" : lines.back();
    EXPECT_NE(end.find("\"type\":\"end\",\"round\":1,\"result\":\"0-1\",\"reason\":\"Black B resigns\""),
              std::string::npos) << end;
    // Each board's own record gives its result from its own white's side.
    const std::string& boards = p.outcome.boardRecords;
    EXPECT_NE(boards.find("[Board \"A\"]\n[White \"aw\"]\n[Black \"ab\"]"), std::string::npos) << boards;
    EXPECT_NE(boards.find("3. axb8=Q {"), std::string::npos) << boards;
    EXPECT_NE(boards.find("[Board \"B\"]\n[White \"bw\"]\n[Black \"bb\"]\n[Variant \"bughouse\"]"), std::string::npos);
    EXPECT_NE(boards.find("{Black B resigns} 1-0"), std::string::npos) << boards;
}

TEST(ArenaEvents, TextIsEscapedAndADescriptorMustBeOpen) {
    EXPECT_EQ(jsonText("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EventStream events;
    std::string error;
    EXPECT_FALSE(events.open("/dev/fd/999", error));
    EXPECT_EQ(error, "/dev/fd/999 is not an open descriptor");
    EXPECT_FALSE(events.open("/nonexistent-folder/events", error));
    EXPECT_NE(error.find("cannot write /nonexistent-folder/events"), std::string::npos) << error;
}
