#include "board/legality.h"
#include "board/givescheck.h"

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

// What giving check means: after make, the other king is attacked.
bool checksByMake(Board& b, Move m) {
    make(b, m);
    const bool check = inCheck(b, b.sideToMove) != 0;
    unmake(b);
    return check;
}

struct Tally {
    long judged = 0, made = 0;
};

// Every candidate of every generator, judged without make, against make:
// whether it is legal, and whether it gives check. Returns the number of
// disagreements; counts the verdicts given with and without make.
int compareAllCandidates(Board& b, long& judged, long& made, Tally* checks = nullptr) {
    int n = generateCaptures(b, candidates);
    n += generateQuietMoves(b, candidates + n);
    n += generateUnderPromotions(b, candidates + n);
    if (inCheck(b, b.sideToMove)) {
        n += generateEvasionCaptures(b, candidates + n);
        n += generateEvasionBlocks(b, candidates + n);
    }
    n += generateContactChecks(b, candidates + n);
    const KingSafety safety = kingSafetyOf(b);
    const CheckSquares checkSquares = checkSquaresOf(b);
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
        if (!checks) continue;
        const CheckVerdict c = judgeCheck(b, checkSquares, m);
        if (c == CheckVerdict::NEEDS_MAKE) {
            ++checks->made;
        } else {
            ++checks->judged;
            const bool check = checksByMake(b, m);
            EXPECT_EQ(c == CheckVerdict::CHECK, check) << "check by " << moveText(m);
            faults += (c == CheckVerdict::CHECK) != check;
        }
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
    Tally checks;
    for (int game = 0; game < 60; ++game) {
        startTestGame(c.crazyhouse);
        setHoldingsFromBrackets(GameBoard, c.hands);
        for (int ply = 0; ply < 120; ++ply) {
            ASSERT_EQ(compareAllCandidates(GameBoard, judged, made, &checks), 0) << "game " << game << " ply " << ply;
            if (random() % 16 == 0) setSideToMove(GameBoard, otherColor(GameBoard.sideToMove));
            const int n = legalMoves(GameBoard, legal);
            ASSERT_EQ(countLegalMoves(GameBoard), n) << "game " << game << " ply " << ply;
            if (n == 0) break;
            make(GameBoard, legal[random() % n]);
        }
    }
    // Nearly every verdict comes without make, or the judge would save nothing.
    EXPECT_GT(judged, 50 * made);
    EXPECT_GT(checks.judged, 50 * checks.made);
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

struct CheckCase {
    const char* pieces;
    const char* move;  // coordinate form, or a drop "N@f6"
    bool check;
};

class GivesCheck : public ::testing::TestWithParam<CheckCase> {};

// The geometry a check test can get wrong: a slider that reaches the king or
// stays blocked, a piece uncovering a slider, a blocker that stays on the
// line, a promotion, a drop behind a blocker.
TEST_P(GivesCheck, MatchesMake) {
    const CheckCase& c = GetParam();
    setupPosition(GameBoard, c.pieces, WHITE, true);
    setHoldingsFromBrackets(GameBoard, "[QRNBP][QRNBP]");
    const int n = legalMoves(GameBoard, legal);
    Move m = MOVE_END;
    for (int i = 0; i < n; ++i)
        if (moveText(legal[i]) == c.move) m = legal[i];
    ASSERT_TRUE(isMove(m)) << c.move;
    const CheckVerdict v = judgeCheck(GameBoard, checkSquaresOf(GameBoard), m);
    ASSERT_NE(v, CheckVerdict::NEEDS_MAKE);
    EXPECT_EQ(v == CheckVerdict::CHECK, c.check);
    EXPECT_EQ(checksByMake(GameBoard, m), c.check);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GivesCheck,
    ::testing::Values(CheckCase{"wKh1 wRa5 bKb8", "a5b5", true}, CheckCase{"wKh1 wRc5 wPc6 bKc8", "c5c2", false},
                      CheckCase{"wKh1 wRa1 wNa4 bKa8", "a4c5", true}, CheckCase{"wKh1 wRa1 wNa4 bKa8", "a4b6", true},
                      CheckCase{"wKh1 wRa1 wPa4 bKa8", "a4a5", false}, CheckCase{"wKh1 wBa1 wPd4 bKh8", "d4d5", true},
                      CheckCase{"wKa2 wRa1 bKa8", "a2b2", true},
                      CheckCase{"wKa2 wRa1 bKa8", "a2a3", false}, CheckCase{"wKa1 wPb7 bKd8", "b7b8q", true},
                      CheckCase{"wKa1 wPb7 bKd8", "b7b8n", false}, CheckCase{"wKa1 bKd8", "N@c6", true},
                      CheckCase{"wKa1 bKh8 bRg8", "Q@a8", false}, CheckCase{"wKa1 bKh8 bRg8", "Q@h1", true}),
    [](const auto& row) {
        return rowName(std::string(row.param.move) + (row.param.check ? " checks " : " no check ") + row.param.pieces,
                       row.index);
    });

}  // namespace
}  // namespace vantrel
