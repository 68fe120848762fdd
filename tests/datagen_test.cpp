// Self-play data: the records vantrel-datagen writes must read back as the
// positions they were made from, every position legal and quiet, with a
// result of the game; a second run appends, bughouse games take pieces from
// an imagined other board, and a bad output path is refused before any game,
// leaving what is there untouched.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/tables.h"
#include "engine/parameters.h"
#include "position/fen.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "tools/training/trainingrecord.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using training::TrainingPosition;

// The data generator is looked for beside the engine binary, so both must be built into the same
// folder.
std::string datagenBinary() { return fs::path(VANTREL_BINARY).parent_path() / "vantrel-datagen"; }
std::string bookFile() {
    return (fs::path(VANTREL_TEST_DATA).parent_path().parent_path() / "books" / "crazyhouse_cp_130.epd").string();
}

// The command goes through a shell, so one string can carry several options. Output is appended to
// text, not assigned, so a caller that runs twice has to clear it in between. The result is the
// exit code, or -1 when the command could not be started or was ended by a signal.
int runDatagen(const std::string& arguments, std::string& text) {
    std::FILE* run = ::popen((datagenBinary() + " --book " + bookFile() + " " + arguments + " 2>&1").c_str(), "r");
    if (run == nullptr) return -1;
    std::array<char, 4096> buffer;
    // Reads until the other end closes, so pclose does not wait for a child that is itself stuck
    // on a full pipe.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), run)) > 0;) text.append(buffer.data(), n);
    const int status = ::pclose(run);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loop that ends before the last record shows up as a count below reader.records(). The checks
// are EXPECTs, so the caller still gets the records read up to there and should check their number
// itself.
std::vector<TrainingPosition> readAll(const fs::path& file) {
    training::RecordReader reader;
    std::string error;
    std::vector<TrainingPosition> all;
    EXPECT_TRUE(reader.open(file.string(), error)) << error;
    TrainingPosition p;
    while (reader.next(p, error)) all.push_back(p);
    EXPECT_EQ(all.size(), reader.records()) << error;
    return all;
}

// The name is the same in every run and the generator appends to what it finds, so a leftover from
// an earlier run must go first or the counts would be off. remove_all takes files and folders
// alike and does not mind a missing path.
fs::path scratch(const std::string& name) {
    const fs::path file = fs::temp_directory_path() / ("vantrel-datagen-test-" + name);
    fs::remove_all(file);
    return file;
}

class DatagenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        buildTables();
        resetParameters();
    }
};

// The round trip is compared as FEN text, which covers board, hands, promoted mark, castling and
// en passant at once.
TEST_F(DatagenTest, RecordAndFenKeepEveryPartOfAPosition) {
    // Hands on both sides, a promoted piece, one castling right left, an en-passant square.
    const char* fen = "r3k2r/ppp2ppp/2n5/3pP3/8/8/PPP2PPP/R3K1Q~R[NPPqb] w Kq d6 0 1";
    PositionSetup s;
    ASSERT_EQ(readFen(fen, s), nullptr);
    // Reader and writer must agree first, so that a difference after unpacking can only come from
    // the record format.
    EXPECT_EQ(fenOf(s), fen);
    // The negative score checks that the sign survives packing.
    TrainingPosition p{s, -1234, 2, 77};
    unsigned char bytes[training::RECORD_SIZE];
    training::packRecord(p, bytes);
    TrainingPosition back;
    ASSERT_TRUE(training::unpackRecord(bytes, back));
    EXPECT_EQ(fenOf(back.setup), fen);
    EXPECT_EQ(back.score, -1234);
    EXPECT_EQ(back.result, 2);
    EXPECT_EQ(back.ply, 77);
    // Byte 54 holds the result, whose valid values are 0 to 2. A record with 3 there must be
    // rejected as a whole.
    bytes[54] = 3;  // a result beyond "won"
    EXPECT_FALSE(training::unpackRecord(bytes, back));
}

TEST_F(DatagenTest, SelfPlayWritesLegalQuietPositionsAndASecondRunAppends) {
    const fs::path file = scratch("games.bin");
    std::string text;
    ASSERT_EQ(runDatagen("--output " + file.string() + " --games 3 --workers 2 --nodes 400 --seed 5", text), 0)
        << text;
    const std::vector<TrainingPosition> first = readAll(file);
    // Without a minimum count the loop below would pass on an almost empty file.
    ASSERT_GT(first.size(), 10u) << text;
    auto board = std::make_unique<Board>();
    // A game's records follow one another with rising plies; its result, seen
    // from White, is the same in all of them.
    int games = 0, previousPly = -1, whiteResult = -1;
    for (const TrainingPosition& p : first) {
        // The board is reused, so each record starts from a full reset. The rules are chosen
        // before setPosition, which returns nullptr when it accepts the position.
        setupInitialPosition(*board);
        useCrazyhouseRules(*board);
        ASSERT_EQ(setPosition(*board, p.setup), nullptr) << fenOf(p.setup);
        EXPECT_FALSE(inCheck(*board, board->sideToMove)) << fenOf(p.setup);
        EXPECT_LT(std::abs(p.score), 20000) << fenOf(p.setup);  // mate scores are left out
        ASSERT_LE(p.result, 2);
        // The stored result belongs to the side to move: 2 is a win, 1 a draw, 0 a loss. With
        // Black to move, 2 - result turns it round, so a Black win stored as 2 becomes 0 for White
        // and a draw stays 1.
        const int forWhite = p.setup.sideToMove == WHITE ? p.result : 2 - p.result;
        // A ply that does not rise marks the next game: in plies 12, 14, 30, 9 the 9 begins game
        // two. The first record has no predecessor and is compared with nothing.
        if (p.ply <= previousPly) {
            ++games;
        } else if (previousPly >= 0) {
            EXPECT_EQ(forWhite, whiteResult) << fenOf(p.setup);
        }
        whiteResult = forWhite;
        previousPly = p.ply;
    }
    // The loop counted the boundaries between games, which is one less than the games.
    EXPECT_EQ(games + 1, 3);

    // Output of the first run left in text could satisfy the search below.
    text.clear();
    ASSERT_EQ(runDatagen("--output " + file.string() + " --games 1 --workers 1 --nodes 400 --seed 6", text), 0)
        << text;
    // The second run must report exactly the number of positions the first one left in the file.
    EXPECT_NE(text.find("with " + std::to_string(first.size()) + " positions"), std::string::npos) << text;
    const std::vector<TrainingPosition> both = readAll(file);
    ASSERT_GT(both.size(), first.size());
    // Appending must leave the old records in place and in order at the front of the file.
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(fenOf(both[i].setup), fenOf(first[i].setup));
    fs::remove(file);
}

// Bughouse games of one board: pieces from the other board swell the hands
// beyond what one board's captures could give, every record is a legal
// bughouse position, and no mate a drop might still block is kept as a score.
TEST_F(DatagenTest, GiftsPlayBughouseWithHandsFromTheOtherBoard) {
    const fs::path file = scratch("gifts.bin");
    std::string text;
    ASSERT_EQ(runDatagen("--output " + file.string() + " --games 2 --workers 1 --nodes 300 --gifts 250 --seed 7", text),
              0)
        << text;
    const std::vector<TrainingPosition> all = readAll(file);
    ASSERT_GT(all.size(), 10u) << text;
    auto board = std::make_unique<Board>();
    int mostPieces = 0;
    for (const TrainingPosition& p : all) {
        setupInitialPosition(*board);
        useBughouseRules(*board);
        ASSERT_EQ(setPosition(*board, p.setup), nullptr) << fenOf(p.setup);
        EXPECT_FALSE(inCheck(*board, board->sideToMove)) << fenOf(p.setup);
        EXPECT_LT(std::abs(p.score), 15000) << fenOf(p.setup);
        int pieces = 0;
        // Counts the men on the board, kings included, and then adds both hands. On a single board
        // a capture only moves a piece into a hand, so this total cannot pass 32; 33 or more needs
        // a piece from outside.
        for (Square sq = 0; sq < 64; ++sq) pieces += p.setup.piece[sq] != EMPTY;
        for (Color c : {WHITE, BLACK})
            for (PieceType t = PAWN; t <= QUEEN; ++t) pieces += p.setup.holdings[c][t];
        mostPieces = std::max(mostPieces, pieces);
    }
    EXPECT_GT(mostPieces, 32) << "no piece came from the other board";
    fs::remove(file);
}

// Two records are written and the file is shortened by 5 bytes, which leaves one whole record and
// a damaged tail. Opening it again must count one record and drop the tail.
TEST_F(DatagenTest, ARecordCutShortByAStopIsCutOffBeforeAppending) {
    const fs::path file = scratch("cut.bin");
    std::uint64_t records = 0;
    std::string error;
    int fd = training::openForAppend(file.string(), records, error);
    ASSERT_GE(fd, 0) << error;
    PositionSetup s;
    ASSERT_EQ(readFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", s), nullptr);
    ASSERT_TRUE(training::appendRecords(fd, {TrainingPosition{s, 10, 1, 0}, TrainingPosition{s, 20, 2, 1}}));
    close(fd);
    fs::resize_file(file, fs::file_size(file) - 5);
    fd = training::openForAppend(file.string(), records, error);
    ASSERT_GE(fd, 0) << error;
    close(fd);
    EXPECT_EQ(records, 1u);
    // The size shows that the tail is gone from the file and not merely left out of the count, so
    // the next append starts on a record boundary.
    EXPECT_EQ(fs::file_size(file), training::RECORD_HEADER_SIZE + training::RECORD_SIZE);
    fs::remove(file);
}

TEST_F(DatagenTest, RefusesABadOutputPathBeforeAnyGame) {
    const fs::path folder = scratch("folder");
    fs::create_directories(folder);
    const fs::path other = scratch("other.txt");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the generator looks at it.
    std::ofstream(other) << "some notes, not records\n";
    const struct {
        std::string path, says;
    } cases[] = {
        {folder.string(), "not a regular file"},
        {(folder / "missing" / "out.bin").string(), "No such file or directory"},
        {other.string(), "not a training record file"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(runDatagen("--output " + c.path + " --games 1 --nodes 100", text), 1) << c.path;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.path << ": " << text;
    }
    // The refused file must still begin with its own text; getline drops the line end.
    std::ifstream in(other);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "some notes, not records");
    fs::remove_all(folder);
    fs::remove(other);
}

}  // namespace
}  // namespace vantrel
