/*
 * Checks the move generator by counting move-tree nodes, from the start position and from
 * positions in a data file, against stored totals. Both suites work on the one shared GameBoard,
 * so each test calls startTestGame before it sets up or counts anything. The file is read while
 * the cases are being generated, before any test body runs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "position/setup.h"
#include "testmodes/perft.h"
#include "tests/boardfixture.h"
#include "tests/rownames.h"

namespace vantrel {
namespace {

struct StartCase {
    bool crazyhouse;
    int depth;
    // Hands first matter at depth 5: White can capture on ply 3 at the earliest and drop that
    // piece on ply 5, hence 4888832 against 4865609.
    std::uint64_t nodes;
};

class PerftFromStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(PerftFromStart, MatchesReferenceCount) {
    startTestGame(GetParam().crazyhouse);
    EXPECT_EQ(perft(GameBoard, GetParam().depth), GetParam().nodes);
    // Checked after the count, so moves made and taken back must leave the board consistent.
    EXPECT_TRUE(boardIsConsistent(GameBoard));
}

// Under bughouse rules no capture reaches a hand, so the start gives the orthodox counts.
INSTANTIATE_TEST_SUITE_P(Start, PerftFromStart,
                         ::testing::Values(StartCase{true, 1, 20}, StartCase{true, 2, 400},
                                           StartCase{true, 3, 8902}, StartCase{true, 4, 197281},
                                           StartCase{true, 5, 4888832}, StartCase{false, 5, 4865609}),
                         [](const auto& row) { return vantrel::rowName(std::string(row.param.crazyhouse ? "crazyhouse" : "bughouse") + " depth " + std::to_string(row.param.depth), row.index); });

std::vector<std::string> referenceLines() {
    std::ifstream in(std::string(VANTREL_TEST_DATA) + "/perft-cases.txt");
    std::vector<std::string> lines;
    std::string line;
    PerftCase c;
    while (std::getline(in, line))
        if (parsePerftCase(line, c) && !c.moves.empty()) lines.push_back(line);
    return lines;
}

class PerftReference : public ::testing::TestWithParam<std::string> {};

TEST_P(PerftReference, MatchesIndependentRulesLibrary) {
    PerftCase c;
    ASSERT_TRUE(parsePerftCase(GetParam(), c));
    startTestGame(c.crazyhouse);
    std::string error;
    ASSERT_TRUE(setupPerftPosition(c, error)) << error;
    EXPECT_TRUE(boardIsConsistent(GameBoard));
    EXPECT_EQ(perft(GameBoard, c.depth), c.nodes);
}

INSTANTIATE_TEST_SUITE_P(File, PerftReference, ::testing::ValuesIn(referenceLines()),
                         [](const auto& row) { return vantrel::rowName(row.param.substr(0, row.param.find(' ', 40)), row.index); });

// Unreadable lines are skipped and a missing file yields an empty list, so only this count reveals
// lost cases.
TEST(PerftFile, HasAllReferenceLines) { EXPECT_EQ(referenceLines().size(), 40u); }

}  // namespace
}  // namespace vantrel
