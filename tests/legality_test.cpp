#include "board/legality.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/attacks.h"
#include "board/movegen.h"
#include "position/legal.h"
#include "position/setup.h"
#include "testmodes/perft.h"
#include "tests/boardfixture.h"
#include "tests/movelisttext.h"
#include "tests/rownames.h"

namespace vantrel {
namespace {

Move candidates[MOVE_LIST_CAPACITY];
Move legal[MOVE_LIST_CAPACITY];

// What legality means: after make, the mover's king is not attacked.
bool safeByMake(Board& b, Move m) {
    const Color mover = b.sideToMove;
    make(b, m);
    const bool safe = inCheck(b, mover) == 0;
    unmake(b);
    return safe;
}

// Every candidate of every generator, judged without make, against make.
// Returns the number of disagreements; counts the verdicts given with and without make.
int compareAllCandidates(Board& b, long& judged, long& made) {
    int n = generateCaptures(b, candidates);
    n += generateQuietMoves(b, candidates + n);
    n += generateUnderPromotions(b, candidates + n);
    if (inCheck(b, b.sideToMove)) {
        n += generateEvasionCaptures(b, candidates + n);
        n += generateEvasionBlocks(b, candidates + n);
    }
    n += generateContactChecks(b, candidates + n);
    const KingSafety safety = kingSafetyOf(b);
    int faults = 0;
    for (int i = 0; i < n; ++i) {
        const Move m = candidates[i];
        if (b.pieceOn[moveTo(m)] == KING) continue;
        const bool truth = safeByMake(b, m);
        const Verdict v = judgeMove(b, safety, m);
        if (v != Verdict::NEEDS_MAKE) {
            ++judged;
            faults += (v == Verdict::LEGAL) != truth;
        } else {
            ++made;
        }
        faults += leavesKingSafe(b, safety, m) != truth;
    }
    return faults;
}

struct WalkCase {
    bool crazyhouse;
    const char* hands;  // bughouse hands set at the start, "[white][black]"
    unsigned seed;
};

class LegalityWalk : public ::testing::TestWithParam<WalkCase> {};

// Random games, drops and promotions included, with the turn handed over now
// and then as the "white" and "black" commands do, so that the side not to
// move may stand in check.
TEST_P(LegalityWalk, JudgeAgreesWithMakeOnEveryCandidate) {
    const WalkCase& c = GetParam();
    std::mt19937 random(c.seed);
    long judged = 0, made = 0;
    for (int game = 0; game < 60; ++game) {
        startTestGame(c.crazyhouse);
        setHoldingsFromBrackets(GameBoard, c.hands);
        for (int ply = 0; ply < 120; ++ply) {
            ASSERT_EQ(compareAllCandidates(GameBoard, judged, made), 0) << "game " << game << " ply " << ply;
            if (random() % 16 == 0) setSideToMove(GameBoard, otherColor(GameBoard.sideToMove));
            const int n = legalMoves(GameBoard, legal);
            ASSERT_EQ(countLegalMoves(GameBoard), n) << "game " << game << " ply " << ply;
            if (n == 0) break;
            make(GameBoard, legal[random() % n]);
        }
    }
    // Nearly every verdict comes without make, or the judge would save nothing.
    EXPECT_GT(judged, 50 * made);
}

INSTANTIATE_TEST_SUITE_P(Games, LegalityWalk,
                         ::testing::Values(WalkCase{true, "[][]", 1}, WalkCase{true, "[][]", 2},
                                           WalkCase{false, "[PPNBRQ][PPNBRQ]", 3},
                                           WalkCase{false, "[PPPPPPPPQQQQ][PPPPPPPPRRRR]", 4}),
                         [](const auto& row) {
                             return rowName(std::string(row.param.crazyhouse ? "crazyhouse " : "bughouse ") +
                                                row.param.hands + " seed " + std::to_string(row.param.seed),
                                            row.index);
                         });

struct PositionCase {
    const char* pieces;
    Color toMove;
    const char* move;  // coordinate form
    bool legal;
};

class LegalityPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(LegalityPosition, MatchesMake) {
    const PositionCase& c = GetParam();
    setupPosition(GameBoard, c.pieces, c.toMove, true);
    setHoldingsFromBrackets(GameBoard, "[QRNBP][QRNBP]");
    const int n = legalMoves(GameBoard, legal);
    bool found = false;
    for (int i = 0; i < n; ++i) found |= moveTo(legal[i]) == squareAt(c.move + 2) &&
                                        (c.move[1] == '@' ? isDrop(legal[i]) : moveFrom(legal[i]) == squareAt(c.move));
    EXPECT_EQ(found, c.legal) << c.move;
    EXPECT_EQ(countLegalMoves(GameBoard), n);
    long judged = 0, made = 0;
    EXPECT_EQ(compareAllCandidates(GameBoard, judged, made), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegalityPosition,
    ::testing::Values(
        // The king may not step back along the line of the rook that checks it.
        PositionCase{"wKe2 bRe8 bKh8", WHITE, "e2e1", false}, PositionCase{"wKe2 bRe8 bKh8", WHITE, "e2d1", true},
        // Nor take a defended piece, nor one that a slider behind it covers through the king's square.
        PositionCase{"wKe1 bQe2 bNc3 bKh8", WHITE, "e1e2", false},
        PositionCase{"wKd1 bQe2 bKh8", WHITE, "d1e2", true},
        // A pinned piece moves only along its pin, up to the pinner.
        PositionCase{"wKe1 wRe4 bRe8 bKh8", WHITE, "e4e8", true},
        PositionCase{"wKe1 wRe4 bRe8 bKh8", WHITE, "e4d4", false},
        PositionCase{"wKa1 wBc3 bQg7 bKh8", WHITE, "c3g7", true},
        PositionCase{"wKa1 wBc3 bQg7 bKh8", WHITE, "c3b4", false},
        // In check, a drop must land between king and slider; a contact check leaves no square.
        PositionCase{"wKe1 bRe8 bKh8", WHITE, "N@e5", true}, PositionCase{"wKe1 bRe8 bKh8", WHITE, "N@d5", false},
        PositionCase{"wKe1 bRe2 bKh8", WHITE, "N@e3", false},
        // Double check: only the king moves.
        PositionCase{"wKe1 wRa2 bRe8 bNd3 bKh8", WHITE, "a2e2", false},
        PositionCase{"wKe1 wRa2 bRe8 bNd3 bKh8", WHITE, "e1f2", false},
        PositionCase{"wKe1 wRa2 bRe8 bNd3 bKh8", WHITE, "e1d2", true}),
    [](const auto& row) {
        return rowName(std::string(row.param.move) + (row.param.legal ? " legal " : " illegal ") + row.param.pieces,
                       row.index);
    });

}  // namespace
}  // namespace vantrel
