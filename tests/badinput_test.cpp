// Input an engine on a server meets sooner or later, sent to the built
// engine: floods of lines with NUL bytes and control characters, moves that
// read well but cannot be played, hands as full as they can be, a game that
// runs out of room, and learn and log files that cannot be used. The engine
// must answer with its defined reply or a clear message, and go on.
#include <poll.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/types.h"
#include "board/version.h"
#include "engine/gamerecord.h"
#include "engine/notation.h"
#include "position/legal.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tests/boardfixture.h"
#include "tests/engineprocess.h"
#include "tests/rownames.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

const std::string LEARN_FILE = std::string("vt-") + VERSION_ID + ".bin";
const std::string LOG_FILE = std::string("vt-") + VERSION_ID + ".txt";
constexpr std::uintmax_t LEARN_FILE_BYTES = 4194304;

// ---------------------------------------------------------------------------
// Floods.

// Five thousand lines in one write: most are ignored words (some with NUL
// bytes, which the reader drops), every tenth is unknown and must be answered,
// in order, with its control characters intact.
TEST(Flood, ThousandsOfLinesAtOnceAreEachHandledInOrder) {
    EngineFolders folders;
    EngineProcess engine(folders);
    const std::string ignored[] = {"post", std::string("be\0ep", 5), "", "   ", "\t", "computer", "random"};
    std::string text, expected;
    for (int i = 0; i < 5000; ++i) {
        if (i % 10 == 0) {
            const std::string word = "zz" + std::to_string(i) + (i % 20 == 0 ? "\x01\x1b[0m\x7f" : "\xff");
            text += word + "\n";
            expected += "Illegal move: " + word + "\n";
        } else {
            text += ignored[i % 7] + "\n";
        }
    }
    EXPECT_EQ(engine.exchange(text), expected);
    EXPECT_EQ(engine.quit(), 0);
}

// ---------------------------------------------------------------------------
// Moves that read as moves but cannot be played, in every form the reader
// takes; each is refused and leaves the game as it was.

struct ImpossibleMove {
    const char* variant;
    const char* before;  // lines that set the position up, after "force"
    int moves;           // how many of them are moves
    const char* text;
};

const ImpossibleMove IMPOSSIBLE_MOVES[] = {
    {"crazyhouse", "", 0, "e3e4"},    // from an empty square
    {"crazyhouse", "", 0, "e7e5"},    // the other side's piece
    {"crazyhouse", "", 0, "e2e5"},    // not how a pawn moves
    {"crazyhouse", "", 0, "g1g3"},    // a knight moving like a rook
    {"crazyhouse", "", 0, "e2e4q"},   // a promotion letter on no promotion
    {"crazyhouse", "", 0, "e2e4=Q"},
    {"crazyhouse", "", 0, "e4=Q"},
    {"crazyhouse", "e2e4\nd7d5\n", 2, "e4d5q"},
    {"crazyhouse", "", 0, "Q@e4"},    // a drop from an empty hand
    {"crazyhouse", "", 0, "q@e4"},
    {"crazyhouse", "", 0, "K@e4"},    // a king in hand
    {"crazyhouse", "e2e4\nd7d5\ne4d5\n", 3, "P@e4"},          // white holds the pawn, black is to move
    {"crazyhouse", "e2e4\nd7d5\ne4d5\nd8d5\n", 4, "P@d8"},    // a pawn onto the last rank
    {"crazyhouse", "e2e4\nd7d5\ne4d5\nd8d5\n", 4, "P@d5"},    // onto an occupied square
    {"crazyhouse", "", 0, "O-O"},     // castling through pieces
    {"crazyhouse", "", 0, "0-0-0"},
    {"crazyhouse", "", 0, "e1g1"},
    {"crazyhouse", "", 0, "Nxf3"},    // a capture of nothing
    {"crazyhouse", "", 0, "exd3"},
    {"crazyhouse", "", 0, "Ke2"},     // onto the king's own piece
    {"crazyhouse", "", 0, "Bb5"},     // the bishop is shut in
    {"crazyhouse", "e2e4\na7a6\ne4e5\nd7d5\na2a3\na6a5\n", 6, "exd6"},  // en passant one move too late
    {"crazyhouse", "e2e4\nf7f6\nd1h5\nwhite\n", 3, "h5e8"},  // the king is never captured
    {"crazyhouse", "e2e4\nf7f6\nd1h5\nwhite\n", 3, "Qxe8"},
    {"bughouse", "", 0, "N@f3"},      // no pieces arrived yet
    {"bughouse", "holding [N] []\ne2e4\n", 1, "N@e5"},    // white's knight on black's move
    {"bughouse", "holding [P] [p]\ng1f3\ng8f6\n", 2, "P@g1"},  // a pawn onto the first rank
    {"bughouse", "holding [P] [p]\ng1f3\ng8f6\n", 2, "P@g8"},  // and onto the last
    {"bughouse", "holding [PQ] [pq]\n", 0, "Q@e2"},
    {"bughouse", "holding [PK] []\n", 0, "K@e4"},         // a malformed hand gave nothing
    {"bughouse", "holding [[P]] []\n", 0, "P@e4"},
    {"bughouse", "holding [PPPPPPPPPPPPPPPPP] []\n", 0, "P@e4"},  // seventeen pawns are refused
};

void PrintTo(const ImpossibleMove& c, std::ostream* os) { *os << c.variant << " " << c.text; }

class ImpossibleMoves : public ::testing::TestWithParam<ImpossibleMove> {};

TEST_P(ImpossibleMoves, AreRefusedAndChangeNothing) {
    const ImpossibleMove& c = GetParam();
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.exchange(std::string("variant ") + c.variant + "\nforce\n" + c.before);
    EXPECT_EQ(engine.exchange(std::string(c.text) + "\n"), "Illegal move: " + std::string(c.text) + "\n");
    // Exactly the moves of the set-up can be taken back: the refused text played nothing.
    std::string undos;
    for (int i = 0; i < c.moves; ++i) undos += "undo\n";
    EXPECT_EQ(engine.exchange(undos), "");
    EXPECT_EQ(engine.exchange("undo\n"), "Cannot undo move\n");
    EXPECT_EQ(engine.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, ImpossibleMoves, ::testing::ValuesIn(IMPOSSIBLE_MOVES),
                         [](const auto& row) { return vantrel::rowName(std::string(row.param.variant) + " " + row.param.text, row.index); });

// ---------------------------------------------------------------------------
// A bughouse search with every hand at its limit.

TEST(LargeHands, ABughouseSearchWithFullHandsGivesALegalMove) {
    std::string hand;
    for (char letter : std::string("PRNBQ")) hand += std::string(MAX_HOLDING, letter);
    std::string blackHand = hand;
    for (char& c : blackHand) c = char(c - 'A' + 'a');
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.exchange("variant bughouse\nholding [" + hand + "] [" + blackHand + "]\nsd 3\n");
    engine.send("go\n");
    ASSERT_EQ(engine.takeUntil("\nmove ", 60000).rfind("<timeout>", 0), std::string::npos);
    std::string moveWord = engine.takeUntil("\n");
    moveWord.pop_back();

    startTestGame(false);
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) setHoldingCount(GameBoard, c, t, MAX_HOLDING);
    const Move m = parseMove(GameBoard, moveWord.c_str());
    EXPECT_TRUE(isMove(m) && isLegalMove(GameBoard, m)) << moveWord;
    // force first: an undo that gives the engine the move again starts a search,
    // whose summary would race the lines after it on a loaded machine.
    EXPECT_EQ(engine.exchange("force\nundo\nzzstill-here\n"), "Illegal move: zzstill-here\n");
    EXPECT_EQ(engine.quit(), 0);
    EXPECT_EQ(engine.stderrText(), "");
}

// ---------------------------------------------------------------------------
// The game's last ply: the move that reaches it ends the game, so the engine
// neither thinks on in vain nor takes further moves.

// Knight moves that lead back to the start every four plies.
std::string shuffle(int moves) {
    static const char* const cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string text;
    for (int i = 0; i < moves; ++i) text += std::string(cycle[i % 4]) + "\n";
    return text;
}

TEST(GameLimit, TheEnginesMoveToTheLastPlyEndsTheGame) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\n" + shuffle(MAX_GAME_PLY - 2)), " \n");
    engine.send("sd 2\ngo\n");
    const std::string played = engine.takeUntil(GAME_TOO_LONG, 30000);
    EXPECT_NE(played.find("\nmove "), std::string::npos) << played;
    // Nothing more comes: no new search, no second result.
    ::poll(nullptr, 0, 500);
    EXPECT_EQ(engine.exchange("go\ne7e5\n"), "Illegal move: e7e5\n");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(GameLimit, TheInterfacesMoveToTheLastPlyEndsTheGame) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\n" + shuffle(MAX_GAME_PLY - 1)),
              std::string(" \n") + GAME_TOO_LONG);
    // A take-back leaves the game ended, as after a mate.
    EXPECT_EQ(engine.exchange("undo\ngo\ng8f6\n"), "Illegal move: g8f6\n");
    EXPECT_EQ(engine.quit(), 0);
}

// ---------------------------------------------------------------------------
// Learn and log files that cannot be used.

struct LearnFileCase {
    const char* name;
    enum Kind { MISSING, EMPTY, SHORT, DIRECTORY, PIPE, TOO_LONG } kind;
    std::string reply;        // to "learn"
    const char* readProblem;  // in standard error after "learn", or nullptr
};

// A file the engine cannot use is kept as NAME.bad, and the new table is
// saved in its place at quit.
#define SET_ASIDE(reason)                                                                              \
    "Error (learn file vt-3k.Tarl200604b.Quick2rdP8.bin unusable: " reason                              \
    "): kept as vt-3k.Tarl200604b.Quick2rdP8.bin.bad, learning starts afresh\n"

const LearnFileCase LEARN_FILE_CASES[] = {
    {"Missing", LearnFileCase::MISSING, "Created empty learn file.\n\nLearning is on.\n", nullptr},
    {"Empty", LearnFileCase::EMPTY, "Learning is on.\n", nullptr},
    {"Short", LearnFileCase::SHORT, "Learning is on.\n", nullptr},
    {"Directory", LearnFileCase::DIRECTORY, SET_ASIDE("not a regular file"), "not a regular file"},
    {"Pipe", LearnFileCase::PIPE, SET_ASIDE("not a regular file"), "not a regular file"},
    {"TooLong", LearnFileCase::TOO_LONG, SET_ASIDE("longer than a learn file"), "longer than a learn file"},
};

void PrintTo(const LearnFileCase& c, std::ostream* os) { *os << c.name; }

class UnusableLearnFile : public ::testing::TestWithParam<LearnFileCase> {};

TEST_P(UnusableLearnFile, LearningGoesOnAndQuitEndsCleanly) {
    const LearnFileCase& c = GetParam();
    EngineFolders folders;
    const std::string path = folders.work + "/" + LEARN_FILE;
    const std::string tooLong(LEARN_FILE_BYTES + 100, '\x21');
    switch (c.kind) {
    case LearnFileCase::MISSING: break;
    case LearnFileCase::EMPTY: EngineFolders::writeFile(folders.work, LEARN_FILE, ""); break;
    case LearnFileCase::SHORT: EngineFolders::writeFile(folders.work, LEARN_FILE, std::string(100, '\x7f')); break;
    case LearnFileCase::DIRECTORY: fs::create_directory(path); break;
    case LearnFileCase::PIPE: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case LearnFileCase::TOO_LONG: EngineFolders::writeFile(folders.work, LEARN_FILE, tooLong); break;
    }
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("learn\n"), c.reply);
    if (c.readProblem) EXPECT_NE(engine.stderrText().find(c.readProblem), std::string::npos) << engine.stderrText();
    else EXPECT_EQ(engine.stderrText(), "");
    // A decided crazyhouse game is learned as usual.
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nresult 0-1\n"),
              " \n0-1 {Black Mates}\n");
    EXPECT_EQ(engine.quit(), 0);
    std::error_code error;
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path, error), LEARN_FILE_BYTES);
    const std::string aside = path + ".bad";
    switch (c.kind) {
    case LearnFileCase::DIRECTORY: EXPECT_TRUE(fs::is_directory(aside)); break;
    case LearnFileCase::PIPE: EXPECT_TRUE(fs::is_fifo(aside)); break;
    case LearnFileCase::TOO_LONG: EXPECT_EQ(fs::file_size(aside, error), tooLong.size()); break;
    default: EXPECT_FALSE(fs::exists(aside));
    }
}

std::string learnCaseName(const ::testing::TestParamInfo<LearnFileCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableLearnFile, ::testing::ValuesIn(LEARN_FILE_CASES), learnCaseName);

// Permissions do not bind every user (tests may run as root), but names that
// are taken by folders, and a working folder that is gone, stop any writer.
TEST(UnwritableFolder, FoldersInPlaceOfTheLogAndLearnFiles) {
    EngineFolders folders;
    for (const std::string& name : {LOG_FILE, LEARN_FILE, LEARN_FILE + ".tmp"})
        fs::create_directory(folders.work + "/" + name);
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("learn\nvariant bughouse\nforce\ne2e4\n"), SET_ASIDE("not a regular file") " \n");
    EXPECT_EQ(engine.quit(), 0);
    EXPECT_NE(engine.stderrText().find("Could not save the learn file"), std::string::npos);
    for (const std::string& name : {LOG_FILE, LEARN_FILE + ".bad", LEARN_FILE + ".tmp"})
        EXPECT_TRUE(fs::is_directory(folders.work + "/" + name)) << name;
}

TEST(UnwritableFolder, TheWorkingFolderRemovedWhileTheEngineRuns) {
    EngineFolders folders;
    EngineProcess engine(folders);
    fs::remove_all(folders.work);
    EXPECT_EQ(engine.exchange("learn\n"), "Error (cannot create learn file " + LEARN_FILE +
                                                "): learning goes on, saved at quit if it can be\n");
    EXPECT_NE(engine.stderrText().find("learn file"), std::string::npos) << engine.stderrText();
    engine.send("variant crazyhouse\nsd 2\ngo\n");
    EXPECT_TRUE(engine.waitFor("\nmove ", 30000));
    EXPECT_EQ(engine.exchange("force\nzzstill-here\n").find("Illegal move: zzstill-here\n") != std::string::npos, true);
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
}  // namespace vantrel
