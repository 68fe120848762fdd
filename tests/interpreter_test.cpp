// The interpreter's effect on the engine-state flags, the clocks, the hands
// and the learn table: what the interface cannot see directly.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/commands.h"
#include "engine/parameters.h"
#include "engine/partner.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "search/hashtables.h"
#include "search/searchcontrol.h"
#include "tests/boardfixture.h"
#include "tests/stdoutcapture.h"

namespace vantrel {
namespace {

// Runs the lines and returns what they sent to the interface.
std::string run(std::initializer_list<const char*> lines) {
    // The capture starts before the first command and its text is read after the last, so replies
    // from several lines come back joined in order. An empty string means that none of the lines
    // answered.
    StdoutCapture capture;
    for (const char* line : lines) executeCommand(line);
    return capture.text();
}

// A fresh engine state with a crazyhouse game in force mode.
void freshGame(const char* variant = "crazyhouse") {
    // The order matters. The state structs are cleared before the variant command sets up the
    // game, and "force" comes last because a new game switches force mode off. clockState is not
    // reset here, so tests that look at it clear it themselves.
    startTestGame(true);
    gameState = GameState{};
    partnerState = PartnerState{};
    searchControl = SearchControl{};
    partnerIdentity = PartnerIdentity{};
    run({(std::string("variant ") + variant).c_str(), "force"});
    // Both commands above raise search flags, so these are cleared again and a test sees just the
    // flags its own commands set.
    searchControl = SearchControl{};
}

struct NumberCase {
    const char* text;
    int value;
};

// Reading stops at the first character that is not a digit, so "12abc" gives 12. Text without
// leading digits gives 0, a lone sign included. One step past either end of the int range gives
// the nearest limit instead of wrapping.
const NumberCase NUMBERS[] = {
    {"42", 42},          {" -17", -17},         {"+8", 8},          {"12abc", 12},
    {"abc", 0},          {"", 0},               {"-", 0},           {"2147483647", INT_MAX},
    {"2147483648", INT_MAX}, {"-2147483649", INT_MIN}, {"99999999999999999999999", INT_MAX},
    {"-99999999999", INT_MIN},
};

TEST(ReadNumber, DecimalWithSignClampedToTheIntRange) {
    for (const NumberCase& c : NUMBERS) EXPECT_EQ(readNumber(c.text), c.value) << c.text;
}

TEST(Commands, ClocksAndRatingNeverOverflow) {
    freshGame();
    // The 6000 centiseconds become 60000 ms, and "otim" without a number counts as 0.
    run({"time 6000", "otim"});
    EXPECT_EQ(GameBoard.clockMs[BLACK], 60000);  // the engine plays black
    EXPECT_EQ(GameBoard.clockMs[WHITE], 0);
    // Clamping the number as it is read is not enough: INT_MAX centiseconds times ten would
    // overflow again, so the result in milliseconds must be held to the int range too.
    run({"time 99999999999", "otim -99999999999"});
    EXPECT_EQ(GameBoard.clockMs[BLACK], INT_MAX);
    EXPECT_EQ(GameBoard.clockMs[WHITE], INT_MIN);
    run({"rating 1500 1400"});
    EXPECT_EQ(gameState.ratingDiff, 100);
    // The two ratings clamp to INT_MAX and INT_MIN, and their difference, 4294967295, still does
    // not fit an int, so the subtraction needs its own limit.
    run({"rating 99999999999 -99999999999"});
    EXPECT_EQ(gameState.ratingDiff, INT_MAX);
    // Clamped symmetrically: the root search scores a repetition by its negation.
    run({"rating -2147483648 2147483647"});
    // The lower limit is -INT_MAX because INT_MIN has no positive counterpart in an int, and
    // negating it would overflow.
    EXPECT_EQ(gameState.ratingDiff, -INT_MAX);
}

// One clock command with the state expected after it. "time" and "otim" each touch one side, while
// "level" sets both clocks and the increment.
struct ClockCase {
    const char* line;
    int engineMs, opponentMs;  // -1: unchanged from 1000
    int incrementMs;
};

// Clocks arrive in centiseconds, levels in minutes (or minutes:seconds) and seconds.
const ClockCase CLOCK_CASES[] = {
    {"time 1234", 12340, -1, 0},
    {"otim 1234", -1, 12340, 0},
    {"level 40 5 0", 300000, 300000, 0},
    {"level 0 2 12", 120000, 120000, 12000},
    {"level 40 0:30 0.5", 30000, 30000, 500},
    {"level 0 1:05 x", 65000, 65000, 0},
};

// Besides plain numbers, the rows cover minutes with seconds ("1:05" is 65 s, so 65000 ms), a
// fractional increment ("0.5" is 500 ms) and an unreadable increment, which counts as 0.
TEST(Commands, ClockLinesSetTheClocksAndSayThereIsOne) {
    for (const ClockCase& c : CLOCK_CASES) {
        freshGame();
        // freshGame leaves clockState alone. Without this line the increment and clockKnown of the
        // previous row would carry over and could hide a command that sets nothing.
        clockState = ClockState{};
        // No row expects 1000, so a clock still showing it was not touched.
        GameBoard.clockMs[WHITE] = GameBoard.clockMs[BLACK] = 1000;
        EXPECT_EQ(run({c.line}), "") << c.line;
        EXPECT_EQ(GameBoard.clockMs[BLACK], c.engineMs < 0 ? 1000 : c.engineMs) << c.line;  // the engine plays black
        EXPECT_EQ(GameBoard.clockMs[WHITE], c.opponentMs < 0 ? 1000 : c.opponentMs) << c.line;
        EXPECT_EQ(clockState.incrementMs, c.incrementMs) << c.line;
        EXPECT_EQ(clockState.clockKnown, 1) << c.line;
    }
    freshGame();
    clockState = ClockState{};
    // A depth limit and a new game are not clock information, so neither may set clockKnown.
    run({"sd 5", "variant crazyhouse"});
    EXPECT_EQ(clockState.clockKnown, 0);
}

// One holdings text and the hands it should give. For a refused text the arrays are not read,
// since the test then expects the earlier hand.
struct HoldingCase {
    const char* text;
    bool accepted;
    // Indexed directly by piece type, so element 0, before PAWN, stays 0. "[PPN]" gives 2 at index
    // 1 and 1 at index 3.
    int white[6];  // by PieceType, PAWN..QUEEN
    int black[6];
};

// The first bracket pair is white's hand and the second black's, whatever the case of the letters.
// Text around the pairs is skipped, but inside them a king, a digit or a space refuses the whole
// text, as does a missing or unclosed second pair. Sixteen of a kind is the most accepted.
const HoldingCase HOLDINGS[] = {
    {"[PPN][q]", true, {0, 2, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1}},
    {"[pnbrq][PNBRQ]", true, {0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}},
    {"x[R]y[]z", true, {0, 0, 1, 0, 0, 0}, {}},
    {"[][]]", true, {}, {}},
    {"[PPPPPPPPPPPPPPPP][]", true, {0, 16, 0, 0, 0, 0}, {}},
    {"[PK][]", false, {}, {}},
    {"[PPPPPPPPPPPPPPPPP][]", false, {}, {}},  // 17 of a kind
    {"[P][", false, {}, {}},
    {"[P]", false, {}, {}},
    {"[P ][q]", false, {}, {}},
    {"[2P][q]", false, {}, {}},
    {"", false, {}, {}},
    {"PPN q", false, {}, {}},
};

TEST(Holdings, ParsedInFullOrNotAtAll) {
    startTestGame(false);
    for (const HoldingCase& c : HOLDINGS) {
        // A known hand before each case shows that a refused text changes nothing.
        ASSERT_TRUE(setHoldingsFromText(GameBoard, "[B][BB]"));
        EXPECT_EQ(setHoldingsFromText(GameBoard, c.text), c.accepted) << c.text;
        for (PieceType t = PAWN; t <= QUEEN; ++t) {
            // After a refusal the expected hand is the one set before the case, one white bishop
            // and two black. A parser that stored white's hand before finding a fault in black's
            // would fail here, for example on "[P][".
            const int white = c.accepted ? c.white[t] : (t == BISHOP ? 1 : 0);
            const int black = c.accepted ? c.black[t] : (t == BISHOP ? 2 : 0);
            EXPECT_EQ(GameBoard.holdings[WHITE][t], white) << c.text << " piece " << t;
            EXPECT_EQ(GameBoard.holdings[BLACK][t], black) << c.text << " piece " << t;
        }
        // Checked after refusals as well, so a rejected text may not leave the board half updated.
        EXPECT_TRUE(boardIsConsistent(GameBoard)) << c.text;
    }
}

// The word is compared with case, so "Bughouse" starts a crazyhouse game, as do an unrelated
// variant and a bare "reset". "reset" takes the same argument as "variant".
TEST(Commands, NewGameSelectsRulesOnlyForTheWordBughouse) {
    const struct {
        const char* line;
        int crazyhouse;
    } cases[] = {{"variant bughouse", 0}, {"variant crazyhouse", 1}, {"variant suicide", 1},
                 {"reset", 1},            {"variant Bughouse", 1},   {"reset bughouse", 0}};
    for (const auto& c : cases) {
        freshGame();
        // These flags are raised first so that the checks below prove the new game cleared them,
        // rather than finding them at their defaults.
        gameState.gameEndSent = 1;
        partnerState.sitting = partnerState.partnerSitting = partnerState.askedPartnerToSit = 1;
        gameState.forceMode = 1;
        // With xboardMode at its default no greeting goes out, just a blank and a line end.
        EXPECT_EQ(run({c.line}), " \n");
        EXPECT_EQ(gameState.crazyhouseMode, c.crazyhouse) << c.line;
        EXPECT_EQ(usesCrazyhouseRules(GameBoard), c.crazyhouse == 1) << c.line;
        EXPECT_EQ(gameState.gameInProgress, 1);
        EXPECT_EQ(gameState.gameEndSent, 0);
        EXPECT_EQ(gameState.forceMode, 0);
        EXPECT_EQ(partnerState.sitting + partnerState.partnerSitting + partnerState.askedPartnerToSit, 0);
        // A search may still be running on the old position, so a new game has to raise both flags
        // to end it.
        EXPECT_EQ(searchControl.stopSearch, 1);
        EXPECT_EQ(searchControl.moveNow, 1);
        EXPECT_EQ(GameBoard.ply, 1);
        EXPECT_EQ(GameBoard.engineColor, BLACK);
    }
}

TEST(Commands, AnalysisFollowsTheSideToMove) {
    freshGame();
    run({"analyze"});
    EXPECT_EQ(gameState.analyzeMode, 1);
    EXPECT_EQ(gameState.forceMode, 0);
    EXPECT_EQ(GameBoard.engineColor, WHITE);  // from the first moment, or nothing is analysed
    EXPECT_EQ(run({"e2e4"}), "");
    // The engine's colour changes with each move made or taken back, so it stays equal to the side
    // to move.
    EXPECT_EQ(GameBoard.engineColor, BLACK);
    run({"e7e5"});
    EXPECT_EQ(GameBoard.engineColor, WHITE);
    run({"undo"});
    EXPECT_EQ(GameBoard.engineColor, BLACK);
    // A reset does not leave analysis: in an ordinary new game the engine would be black, but here
    // it takes white, which moves first.
    run({"reset"});
    EXPECT_EQ(GameBoard.engineColor, WHITE);
    // The moves and the reset may have raised flags of their own, so they are cleared to isolate
    // what "force" does.
    searchControl = SearchControl{};
    run({"force"});
    EXPECT_EQ(gameState.analyzeMode, 0);
    EXPECT_EQ(searchControl.stopSearch, 1);
    EXPECT_EQ(searchControl.thinkAgain, 0);  // an analysis is only interrupted
}

TEST(Commands, GoForceAndMoveNowSetTheSearchFlags) {
    freshGame();
    // In force mode the move is just played, which leaves black to move. "go" then gives the
    // engine that side.
    run({"e2e4"});
    run({"go"});
    EXPECT_EQ(gameState.forceMode, 0);
    EXPECT_EQ(GameBoard.engineColor, BLACK);
    EXPECT_EQ(searchControl.thinkAgain, 1);
    EXPECT_EQ(searchControl.stopSearch, 1);
    searchControl = SearchControl{};
    run({"force"});
    EXPECT_EQ(gameState.forceMode, 1);
    // Outside analysis "force" asks for thinkAgain as well as the stop, unlike the same command
    // when it ends an analysis.
    EXPECT_EQ(searchControl.thinkAgain, 1);
    EXPECT_EQ(searchControl.stopSearch, 1);
    searchControl = SearchControl{};
    // Asking for a move at once also overrides sitting, so both sitting flags must fall along with
    // the search being told to move.
    partnerState.sitting = partnerState.sitAnnounced = 1;
    run({"?"});
    EXPECT_EQ(partnerState.sitting + partnerState.sitAnnounced, 0);
    EXPECT_EQ(searchControl.moveNow, 1);
    EXPECT_EQ(searchControl.stopSearch, 1);
    searchControl = SearchControl{};
    partnerState.sitting = 1;
    run({"result 1-0"});
    EXPECT_EQ(gameState.gameInProgress, 0);
    EXPECT_EQ(partnerState.sitting, 0);
    // The flags are 0 or 1, so a sum of 2 means both are set.
    EXPECT_EQ(searchControl.moveNow + searchControl.stopSearch, 2);
    run({"easy"});
    EXPECT_EQ(gameState.ponderEnabled, 0);
    run({"hard"});
    EXPECT_EQ(gameState.ponderEnabled, 1);
}

TEST(Commands, AMoveOnTheEnginesTurnIsPlayedWithAWarning) {
    freshGame();
    run({"go"});  // the engine now plays white, which is to move
    // The warning carries no line end, and it does not reject the move: the ply still advances
    // from 1 to 2.
    EXPECT_EQ(run({"e2e4"}), "It is not your move");
    EXPECT_EQ(GameBoard.ply, 2);
    // Naming a colour gives that side the move and the engine the opposite one. The en passant
    // square must be empty afterwards, even though e2e4 was a double pawn step.
    run({"black"});
    EXPECT_EQ(GameBoard.sideToMove, BLACK);
    EXPECT_EQ(GameBoard.engineColor, WHITE);
    EXPECT_EQ(GameBoard.epSquare, NO_EP);
    run({"white"});
    EXPECT_EQ(GameBoard.sideToMove, WHITE);
    EXPECT_EQ(GameBoard.engineColor, BLACK);
}

// One partner message with the flags before and after it. Listing all the flags in both states
// also catches a message that changes one it should leave alone.
struct PartnerCase {
    const char* name;
    const char* variant;
    PartnerState before;
    const char* line;
    const char* reply;
    PartnerState after;  // partnerMove is checked separately
    int moveNow, stopSearch;
};

// The arguments follow the order of the checks in the test below. partnerMove keeps its default,
// and hasPartner is set although the test clears it before sending the message.
PartnerState flags(int sitting, int sitAnnounced, int partnerSitting, int askedPartnerToSit, int partnerSaidGo) {
    PartnerState p;
    p.hasPartner = 1;
    p.sitting = sitting;
    p.sitAnnounced = sitAnnounced;
    p.partnerSitting = partnerSitting;
    p.askedPartnerToSit = askedPartnerToSit;
    p.partnerSaidGo = partnerSaidGo;
    return p;
}

// "go" ends sitting and stops the search without raising moveNow, whereas a move from the partner
// raises both. The cancelling words also clear partnerSitting, but askedPartnerToSit survives
// them. Capital letters make no difference, and in a crazyhouse game these messages leave the
// flags as they were, apart from hasPartner.
const PartnerCase PARTNER_CASES[] = {
    {"Sit", "bughouse", flags(0, 0, 0, 0, 0), "ptell sit", "tellics ptell sitting\n", flags(1, 0, 0, 0, 0), 0, 0},
    {"Go", "bughouse", flags(1, 1, 0, 1, 0), "ptell go", "", flags(0, 0, 0, 1, 1), 0, 1},
    // The help's "go/move", and the fast play other programs ask for, end sitting as go does.
    {"MoveWord", "bughouse", flags(1, 1, 0, 1, 0), "ptell move", "", flags(0, 0, 0, 1, 1), 0, 1},
    {"Fast", "bughouse", flags(1, 1, 0, 1, 0), "ptell fast", "", flags(0, 0, 0, 1, 1), 0, 1},
    {"Sitting", "bughouse", flags(1, 1, 0, 0, 0), "ptell SITTING", "", flags(0, 0, 1, 0, 0), 0, 0},
    {"Frozen", "bughouse", flags(0, 0, 0, 0, 0), "ptell frozen", "", flags(0, 0, 1, 0, 0), 0, 0},
    {"Cancel", "bughouse", flags(1, 1, 1, 1, 0), "ptell cancel", "", flags(0, 0, 0, 1, 0), 0, 0},
    {"XCancels", "bughouse", flags(1, 1, 1, 1, 0), "ptell x", "", flags(0, 0, 0, 1, 0), 0, 0},
    {"SlowCancels", "bughouse", flags(1, 1, 1, 1, 0), "ptell slow", "", flags(0, 0, 0, 1, 0), 0, 0},
    {"Move", "bughouse", flags(1, 1, 0, 0, 0), "ptell e2e4", "", flags(0, 0, 0, 0, 0), 1, 1},
    {"CrazyhouseGameIgnoresSit", "crazyhouse", flags(0, 0, 0, 0, 0), "ptell sit", "", flags(0, 0, 0, 0, 0), 0, 0},
    {"CrazyhouseGameIgnoresGo", "crazyhouse", flags(1, 1, 0, 0, 0), "ptell go", "", flags(1, 1, 0, 0, 0), 0, 0},
};

class PartnerFlags : public ::testing::TestWithParam<PartnerCase> {};

TEST_P(PartnerFlags, MessageChangesExactlyItsFlags) {
    const PartnerCase& c = GetParam();
    freshGame(c.variant);
    // This must follow freshGame, which resets partnerState and clears the search flags that are
    // checked at the end.
    partnerState = c.before;
    partnerState.hasPartner = 0;  // any ptell makes a partner
    EXPECT_EQ(run({c.line}), c.reply);
    EXPECT_EQ(partnerState.hasPartner, 1);
    EXPECT_EQ(partnerState.sitting, c.after.sitting);
    EXPECT_EQ(partnerState.sitAnnounced, c.after.sitAnnounced);
    EXPECT_EQ(partnerState.partnerSitting, c.after.partnerSitting);
    EXPECT_EQ(partnerState.askedPartnerToSit, c.after.askedPartnerToSit);
    EXPECT_EQ(partnerState.partnerSaidGo, c.after.partnerSaidGo);
    EXPECT_EQ(searchControl.moveNow, c.moveNow);
    EXPECT_EQ(searchControl.stopSearch, c.stopSearch);
}

// GoogleTest builds the test names from this field, so names in the table must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Partner, PartnerFlags, ::testing::ValuesIn(PARTNER_CASES),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(Partner, AMoveFromThePartnerIsRememberedNotPlayed) {
    freshGame("bughouse");
    run({"ptell Nf3"});
    // Squares are given as file and rank counted from 0, so the knight goes from (6, 0), g1, to
    // (5, 2), f3. The text names just the target, and the origin has to be found from the
    // position.
    EXPECT_EQ(partnerState.partnerMove, encodeMove(makeSquare(6, 0), makeSquare(5, 2), KNIGHT));
    EXPECT_EQ(GameBoard.ply, 1);
}

TEST(Partner, HandleIsKeptWithoutItsBell) {
    freshGame();
    run({"partner \aX1"});
    EXPECT_STREQ(partnerIdentity.name, "X1");
    EXPECT_EQ(partnerState.hasPartner, 1);
    // Without a name the command ends the partnership: the stored handle is emptied too, not just
    // the flag.
    run({"partner"});
    EXPECT_STREQ(partnerIdentity.name, "");
    EXPECT_EQ(partnerState.hasPartner, 0);
}

// One finished game with the value that should be stored for it. A learned value of 0 stands for
// nothing taught.
struct LearnCase {
    const char* name;
    int crazyhouse, learningOn;
    Color engine;
    int ratingDiff;
    const char* result;
    int learned;  // learnValue of the position after the engine's last move, after the 1% decay
    // Where learning applies, the difference is held to the range -500 to 500, even for a draw. In
    // bughouse or with learning off it stays as it was, so 700 remains 700.
    int ratingDiffAfter;
};

// The values fit a win worth 120 less a fifth of the clamped rating difference, and a loss worth
// minus 120 less that fifth, before the decay in whole numbers. A win at -500 gives 220, and 220 -
// 2 = 218. A loss at 50 gives -130, and -130 + 1 = -129.
const LearnCase LEARN_CASES[] = {
    {"WhiteWinsClamped", 1, 1, WHITE, 700, "1-0", 20, 500},
    {"WhiteWinsClampedBelow", 1, 1, WHITE, -700, "1-0", 218, -500},
    {"WhiteLoses", 1, 1, WHITE, 700, "0-1", -218, 500},
    {"BlackWins", 1, 1, BLACK, 0, "0-1", 119, 0},
    {"BlackLosesWithComment", 1, 1, BLACK, 50, "1-0", -129, 50},
    {"DrawTeachesNothing", 1, 1, WHITE, 700, "1/2-1/2", 0, 500},
    {"UnfinishedTeachesNothing", 1, 1, WHITE, 0, "*", 0, 0},
    {"BughouseTeachesNothing", 0, 1, WHITE, 700, "1-0", 0, 700},
    {"LearningOffTeachesNothing", 1, 0, WHITE, 700, "1-0", 0, 700},
};

class ResultLearning : public ::testing::TestWithParam<LearnCase> {};

// The game e2e4 e7e5: the engine's last move leads to ply 2 for white, to
// the start position for black (its reply is the final position, never learned).
TEST_P(ResultLearning, TeachesOnlyDecidedCrazyhouseGames) {
    const LearnCase& c = GetParam();
    freshGame(c.crazyhouse ? "crazyhouse" : "bughouse");
    {
        // The inner scope swallows what the allocation prints and ends this capture before run
        // opens its own.
        StdoutCapture quiet;
        ASSERT_EQ(allocateHashTables(16777216), 0);
    }
    // These settings come after freshGame, which would overwrite them. It also leaves force mode
    // on, so both moves below are simply played, whichever colour the engine has.
    gameState.learningOn = c.learningOn;
    gameState.ratingDiff = c.ratingDiff;
    setEngineColor(GameBoard, c.engine);
    EXPECT_EQ(run({"e2e4", "e7e5"}), "");
    EXPECT_EQ(run({(std::string("result ") + c.result + " {comment}").c_str()}), "");
    EXPECT_EQ(gameState.ratingDiff, c.ratingDiffAfter);
    EXPECT_EQ(gameState.gameInProgress, 0);
    if (c.learned != 0) {
        EXPECT_EQ(GameBoard.ply, 1);  // the game was taken back to learn it
    }
    // Replay to the learned position on a fresh start.
    setupNewGame();
    if (c.engine == WHITE) make(GameBoard, encodeMove(makeSquare(4, 1), makeSquare(4, 3), PAWN));
    // The slot is found from the side to move and the hash key, and it may belong to another
    // position or be unused. holds tells whether the entry is for this one; if not, the value
    // counts as 0.
    const LearnEntry& e = learnSlot(GameBoard.sideToMove, GameBoard.hashKey);
    EXPECT_EQ(e.holds(GameBoard.hashKey) ? e.learnValue : 0, c.learned);
}

INSTANTIATE_TEST_SUITE_P(Result, ResultLearning, ::testing::ValuesIn(LEARN_CASES),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A command with the global it should write. The pointer is read after the command has run, so it
// shows the new value.
struct ParameterCase {
    const char* line;
    const int* field;
    int value;
};

// Text that is not a number gives 0, like a missing one. Numbers too large in either direction
// stop at PARAMETER_LIMIT or its negative, not at the int limits.
const ParameterCase PARAMETER_CASES[] = {
    {"sd 7", &searchParams.sd, 7},
    {"nullreduct 0", &searchParams.nullreduct, 0},
    {"capext", &searchParams.capext, 0},  // a missing number switches it off
    {"checkext 5", &searchParams.checkext, 5},
    {"forceext -2", &searchParams.forceext, -2},
    {"qvalue 400", &evalParams.pieceValues[QUEEN], 400},
    {"rvalue 210", &evalParams.pieceValues[ROOK], 210},
    {"bvalue 190", &evalParams.pieceValues[BISHOP], 190},
    {"nvalue x", &evalParams.pieceValues[KNIGHT], 0},
    {"bcfactor 9", &evalParams.bcfactor, 9},
    {"nkfactor 14", &evalParams.nkfactor, 14},
    {"defactor 3", &evalParams.defactor, 3},
    {"qvalue 99999999999", &evalParams.pieceValues[QUEEN], PARAMETER_LIMIT},
    {"checkext -2147483648", &searchParams.checkext, -PARAMETER_LIMIT},
};

TEST(Parameters, EachCommandSetsItsNumberSilently) {
    freshGame();
    for (const ParameterCase& c : PARAMETER_CASES) {
        EXPECT_EQ(run({c.line}), "") << c.line;
        // Each value is checked right after its own command, so a later row may set the same field
        // again, as the second "qvalue" does.
        EXPECT_EQ(*c.field, c.value) << c.line;
    }
    // No row names the pawn or the king, so their values must have survived the changes to their
    // neighbours in the same array.
    EXPECT_EQ(evalParams.pieceValues[PAWN], 100);
    EXPECT_EQ(evalParams.pieceValues[KING], 0);
}

// Personalities never leave a process once registered, so this runs in a child.
TEST(PersonalityDeathTest, FileRunsAtTheNewGameAndLeavesThePlacementTables) {
    const std::string folder = (std::filesystem::temp_directory_path() / "vantrel-personality-test").string();
    std::filesystem::create_directories(folder);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the child process reads it.
    std::ofstream(folder + "/aggressive.txt") << "bcfactor 9\ndefactor 3\n";
    // The child builds the tables with defactor 1, copies all 2 * 7 * 64 = 896 entries, then names
    // the personality and resets. It exits with 0 if the greeting matches, both factors come from
    // the file and the tables equal the copy, which shows that the new defactor did not rebuild
    // them.
    EXPECT_EXIT(
        {
            setenv("DB_DIRECTORY", folder.c_str(), 1);
            freshGame();
            gameState.xboardMode = 1;
            evalParams.defactor = 1;
            buildPlacementTables();
            std::vector<int> before(&placementTable[0][0][0], &placementTable[0][0][0] + 2 * 7 * 64);
            const std::string hello = run({"personality aggressive.txt", "reset"});
            const std::vector<int> after(&placementTable[0][0][0], &placementTable[0][0][0] + 2 * 7 * 64);
            const bool ok = hello ==
                                "found personality\ntellics kibitz Hello from Vantrel "
                                "3k.Tarl200604b.Quick2rdP8 Personality: aggressive.txt \n" &&
                            evalParams.bcfactor == 9 && evalParams.defactor == 3 && before == after;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent removes the folder once the child has ended. EXPECT_EXIT does not abort the test
    // on failure, so this runs then too.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The word is matched with case, so "Strong" is refused like an unknown or missing word. A refusal
// repeats the whole line in its reply and keeps the current style.
TEST(Commands, StyleChoosesTheSearchAndRefusesOtherWords) {
    const struct {
        const char* line;
        int strong;
        const char* reply;
    } cases[] = {{"style strong", 1, ""},
                 {"style classic", 0, ""},
                 {"style fast", 1, "Error (style is classic or strong): style fast\n"},
                 {"style", 1, "Error (style is classic or strong): style\n"},
                 {"style Strong", 1, "Error (style is classic or strong): style Strong\n"}};
    freshGame();
    gameState.strongStyle = 1;
    for (const auto& c : cases) {
        // A row with a reply is a refusal. The classic row leaves the style at 0, so it is set
        // back to 1 here to show that the refused word did not change it.
        if (c.reply[0] != '\0') gameState.strongStyle = 1;
        EXPECT_EQ(run({c.line}), c.reply) << c.line;
        EXPECT_EQ(gameState.strongStyle, c.strong) << c.line;
    }
    gameState.strongStyle = 0;
}

TEST(Commands, GreetingNamesTheStrongStyleOnly) {
    freshGame();
    // The greeting goes out in this mode; otherwise a new game answers with just a blank line.
    gameState.xboardMode = 1;
    EXPECT_EQ(run({"variant crazyhouse"}), "tellics kibitz Hello from Vantrel " VANTREL_VERSION_ID " \n");
    // "style strong" answers nothing, so the joined text is the greeting alone. The expected
    // string relies on VANTREL_VERSION_ID being a string literal, which the compiler joins to its
    // neighbours.
    EXPECT_EQ(run({"style strong", "variant crazyhouse"}),
              "tellics kibitz Hello from Vantrel " VANTREL_VERSION_ID " Style: strong \n");
    // gameState is shared by the whole process, so the style and the mode are put back for tests
    // that do not start with freshGame.
    run({"style classic"});
    gameState.xboardMode = 0;
}

}  // namespace
}  // namespace vantrel
