// The network's trainer must learn a target it can represent, its integer
// net must score as its float net does, and a file that is not a whole net
// of ours must be refused with the loaded net kept.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "board/tables.h"
#include "engine/parameters.h"
#include "position/fen.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/netinputs.h"
#include "position/network.h"
#include "position/setup.h"
#include "tools/training/trainer.h"
#include "tools/training/trainingrecord.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace training;

// Material from the side to move's view, board and hands alike: a target a
// net of these inputs can learn exactly.
int materialScore(const PositionSetup& s) {
    // The zero entries let the board loop run over all 64 squares: a square with no piece still
    // gets a sign, but times zero. A side to move that is a pawn up on the board and holds one
    // queen scores 100 + 900 = 1000; with the other side to move the same position scores -1000.
    static const int VALUE[7] = {0, 100, 500, 300, 300, 900, 0};
    int score = 0;
    for (Square sq = 0; sq < 64; ++sq) score += (s.color[sq] == s.sideToMove ? 1 : -1) * VALUE[s.piece[sq]];
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) score += (c == s.sideToMove ? 1 : -1) * VALUE[t] * s.holdings[c][t];
    return score;
}

// Positions of random crazyhouse games, every ply from the sixth on.
std::vector<TrainingPosition> randomPositions(int games, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so the same seed replays the same
    // games. Taking the remainder keeps that, where a library distribution could differ between
    // platforms.
    std::mt19937 random(seed);
    auto b = std::make_unique<Board>();
    std::vector<TrainingPosition> out;
    Move list[MOVE_LIST_CAPACITY];
    for (int g = 0; g < games; ++g) {
        setupInitialPosition(*b);
        useCrazyhouseRules(*b);
        for (int ply = 0; ply < 60; ++ply) {
            const int n = legalMoves(*b, list);
            // Mate or stalemate ends the game early. Without this break the remainder below would
            // divide by zero.
            if (n == 0) break;
            make(*b, list[random() % unsigned(n)]);
            // The move is already made and ply counts from 0, so the first position kept stands
            // after seven moves, and a game gives at most 54.
            if (ply < 6) continue;
            TrainingPosition p;
            p.setup = setupOf(*b);
            p.score = materialScore(p.setup);
            out.push_back(p);
        }
    }
    return out;
}

// The suite trains once, before its first test, and the tests share the result through the static
// members. They must only read them, since a change would reach whichever test runs next.
class TrainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        buildTables();
        resetParameters();
        const std::vector<TrainingPosition> positions = randomPositions(60, 3);
        // Positions 0, 5, 10 and so on are held out and the rest are fitted. The 400 must match
        // the scale given to quantise and the factor applied to floatOutput in the tests below.
        for (std::size_t i = 0; i < positions.size(); ++i) (i % 5 == 0 ? held : fit).add(positions[i], 1.0, 400);
        heldPositions = randomPositions(0, 0);
        // The step of five picks the same indexes as the split above, so entry i here is the
        // position behind entry i of held: entry 2 is positions[10] in both. Comparing the two
        // nets relies on this pairing.
        for (std::size_t i = 0; i < positions.size(); i += 5) heldPositions.push_back(positions[i]);
        net = initialNetwork(NET_INPUTS, 32, 7);
        // This has to be measured before train, which changes net in place.
        initialLoss = meanLoss(net, held, 2);
        TrainingOptions o;
        o.epochs = 15;
        o.batch = 128;
        o.threads = 2;
        o.rate = 0.003;
        train(net, fit, held, o, [](int, double, double heldLoss, double) { epochLosses.push_back(heldLoss); });
    }
    static inline TrainingSet fit, held;
    static inline std::vector<TrainingPosition> heldPositions;
    static inline FloatNetwork net;
    static inline double initialLoss = 0;
    static inline std::vector<double> epochLosses;
};

TEST_F(TrainTest, TheHeldOutLossFallsWellBelowWhereItStarted) {
    // A fifth of the positions is held out, so this needs at least 1501 of them, or about 25 from
    // each of the 60 games.
    ASSERT_GT(held.size(), 300u);
    ASSERT_EQ(epochLosses.size(), 15u);
    EXPECT_LT(epochLosses.back(), epochLosses.front());
    EXPECT_LT(epochLosses.back(), initialLoss / 4) << "from " << initialLoss;
}

TEST_F(TrainTest, TheIntegerNetScoresAsTheFloatNetDoes) {
    const Network q = quantise(net, 400);
    auto b = std::make_unique<Board>();
    double total = 0, worst = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        // One board serves every position, so it is put back to a known start with crazyhouse
        // rules before the next setup is placed on it.
        setupInitialPosition(*b);
        useCrazyhouseRules(*b);
        ASSERT_EQ(setPosition(*b, heldPositions[i].setup), nullptr);
        // The float output is scaled to centipawns to compare with the integer score: an output of
        // 0.25 is 100.
        const double floatScore = floatOutput(net, held, i) * 400;
        const double difference = std::fabs(netEvaluate(q, *b) - floatScore);
        // A centipawn is 1/400 of the output; the rounding of some 60 weights
        // a score adds up to a few of them.
        EXPECT_LT(difference, 15.0) << fenOf(heldPositions[i].setup) << " float " << floatScore;
        total += difference;
        worst = std::max(worst, difference);
    }
    // The average catches a small error spread over many scores. If each were off by 4, the limit
    // of 15 above would pass them all and this one would fail.
    EXPECT_LT(total / double(held.size()), 2.5) << "at most " << worst;
}

// The good file fills loaded once, and each refused load is then aimed at that same object, so
// comparing it with q shows whether a refusal touched the net already there.
TEST_F(TrainTest, ASavedNetLoadsBackAndABadFileIsRefusedKeepingTheOld) {
    const Network q = quantise(net, 400);
    const fs::path file = fs::temp_directory_path() / "vantrel-train-test.net";
    std::string error;
    ASSERT_TRUE(saveNetwork(q, file.string(), error)) << error;
    Network loaded;
    ASSERT_TRUE(loadNetwork(file.string(), NET_INPUTS, loaded, error)) << error;
    EXPECT_EQ(loaded.hiddenWeights, q.hiddenWeights);
    EXPECT_EQ(loaded.outputWeights, q.outputWeights);
    EXPECT_EQ(loaded.outputBias, q.outputBias);

    std::vector<char> bytes(fs::file_size(file));
    std::ifstream(file, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    const fs::path bad = fs::temp_directory_path() / "vantrel-train-test-bad.net";
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // loadNetwork opens it. Opening it also truncates, so a short case keeps no tail of a longer
    // one.
    auto write = [&](std::vector<char> b) { std::ofstream(bad, std::ios::binary).write(b.data(), std::streamsize(b.size())); };
    // Each case must be refused for its own reason, so a changed version byte has to be reported
    // as the version and not as a bad checksum.
    const struct {
        const char* name;
        std::size_t at;  // the byte changed, or the size cut to
        bool cut;
        const char* says;
    } cases[] = {
        {"another magic", 0, false, "not a network file"},
        {"another version", 8, false, "another version"},
        {"other inputs", 12, false, "inputs"},
        {"cut short", 1000, true, "bytes, not the"},
        {"a weight changed", 200, false, "checksum"},
        {"empty", 0, true, "not a network file"},
    };
    for (const auto& c : cases) {
        std::vector<char> b = bytes;
        // Exclusive or with a nonzero mask changes the byte whatever it held; 0x4E, for example,
        // becomes 0x5F.
        if (c.cut) b.resize(c.at);
        else b[c.at] = char(b[c.at] ^ 0x11);
        write(b);
        // Text left from the case before could otherwise satisfy the search below.
        error.clear();
        EXPECT_FALSE(loadNetwork(bad.string(), NET_INPUTS, loaded, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(loaded.hiddenWeights, q.hiddenWeights) << c.name;
    }
    // Whole and checked, but its output sum could pass 32 bits.
    Network heavy = q;
    for (auto& w : heavy.outputWeights) w = 32767;
    // This leaves 147,483,647 below the 32-bit limit. With weights of 32767, unit outputs adding
    // up to 4501 are enough to pass it.
    heavy.outputBias = 2000000000;
    ASSERT_TRUE(saveNetwork(heavy, bad.string(), error)) << error;
    EXPECT_FALSE(loadNetwork(bad.string(), NET_INPUTS, loaded, error));
    EXPECT_NE(error.find("too large for 32-bit sums"), std::string::npos) << error;
    // Whole and checked, but one unit's sum could pass 16 bits with a full board and hands.
    Network wide = q;
    // The weights lie input by input, so a stride of hidden sets the first unit's weight for every
    // input. A weight of 150 is harmless alone; it is their sum that grows too large.
    for (std::size_t i = 0; i < wide.hiddenWeights.size(); i += std::size_t(wide.hidden)) wide.hiddenWeights[i] = 150;
    ASSERT_TRUE(saveNetwork(wide, bad.string(), error)) << error;
    EXPECT_FALSE(loadNetwork(bad.string(), NET_INPUTS, loaded, error));
    EXPECT_NE(error.find("too large for 16-bit sums"), std::string::npos) << error;
    EXPECT_FALSE(loadNetwork((fs::temp_directory_path() / "no-such-vantrel-net").string(), NET_INPUTS, loaded, error));
    // The bias of the heavy net would show here if its refused load had been copied in.
    EXPECT_EQ(loaded.outputBias, q.outputBias);
    fs::remove(file);
    fs::remove(bad);
}

// Runs the trainer that lies beside the engine binary and appends its output and errors to text,
// which the caller must clear between runs. Returns the exit code, or -1 if the command could not
// be started or did not exit normally.
int runTrain(const std::string& arguments, std::string& text) {
    const std::string binary = (fs::path(VANTREL_BINARY).parent_path() / "vantrel-train").string();
    std::FILE* run = ::popen((binary + " " + arguments + " 2>&1").c_str(), "r");
    if (run == nullptr) return -1;
    char buffer[4096];
    // The pipe is read to its end before pclose, so the trainer cannot block on a full pipe or
    // lose its reader while still writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, run)) > 0;) text.append(buffer, n);
    const int status = ::pclose(run);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TrainCommand, TrainsOnRecordsAndRefusesWhatItCannotUse) {
    // This test is outside the TrainTest suite and may be run alone, so it does its own setup.
    buildTables();
    resetParameters();
    const fs::path folder = fs::temp_directory_path() / "vantrel-train-command-test";
    // A failed assertion returns before the cleanup at the end, and records left by such a run
    // would be appended to.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path records = folder / "records.bin", notes = folder / "notes.txt", net = folder / "out.net";
    std::ofstream(notes) << "not records\n";
    {
        std::uint64_t count = 0;
        std::string error;
        const int fd = openForAppend(records.string(), count, error);
        ASSERT_GE(fd, 0) << error;
        ASSERT_TRUE(appendRecords(fd, randomPositions(5, 9)));
        ::close(fd);
    }
    std::string text;
    ASSERT_EQ(runTrain("--output " + net.string() + " --epochs 2 --hidden 8 --batch 64 " + records.string(), text), 0)
        << text;
    EXPECT_NE(text.find("epoch 2: fit loss"), std::string::npos) << text;
    Network loaded;
    std::string error;
    EXPECT_TRUE(loadNetwork(net.string(), NET_INPUTS, loaded, error)) << error;
    // The width read back from the file shows that --hidden reached the saved net.
    EXPECT_EQ(loaded.hidden, 8);

    const struct {
        std::string arguments, says;
    } cases[] = {
        {"--output " + folder.string() + " " + records.string(), "is not a regular file"},
        {"--output " + (folder / "no" / "x.net").string() + " " + records.string(), "is no folder"},
        {"--output " + net.string() + " " + notes.string(), "not a training record file"},
        {"--output " + net.string() + " --lambda 2 " + records.string(), "usage: vantrel-train"},
    };
    for (const auto& c : cases) {
        text.clear();
        // The -1 of a run that never started would also pass here; the message check below rules
        // that out.
        EXPECT_NE(runTrain(c.arguments, text), 0) << c.arguments;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.arguments << ": " << text;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vantrel
