/*
 * Checks that make, unmake and the null move keep the board's redundant state in step: squares,
 * bitboards, attack counts, hands, rights, material, placement and hash key. A recursive walk
 * plays the legal moves from several openings and compares each node with a from-scratch check, a
 * predicted key and a snapshot. Single tests then pin the special moves, where the walk could not
 * say which rule failed. The last groups cover the hash key tables, hand counts, the new game
 * state, board copies and the placement tables. Tests share GameBoard, so each one that uses it
 * begins with startTestGame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/search.h"
#include "board/attacks.h"
#include "engine/notation.h"
#include "position/hashkeys.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "testmodes/perft.h"
#include "tests/boardfixture.h"
#include "tests/rownames.h"

namespace vantrel {
namespace {

// Reads exactly two characters, file then rank, without checking them. Since it ignores what
// follows, sq(move) gives the from square of "h8h7" and sq(move + 2) the to square.
constexpr Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Every field that must come back whole after a make/unmake pair.
bool sameRestingState(const Board& a, const Board& b) {
    // memcmp gives 0 for equal bytes, hence the negations. The undo records are not compared: make
    // writes one for the move, so they may differ after a correct round trip. A new Board field
    // that make changes and unmake restores needs a line here, or the walk will not notice when it
    // is not restored.
    return !std::memcmp(a.pieceOn, b.pieceOn, sizeof a.pieceOn) &&
           !std::memcmp(a.occupied, b.occupied, sizeof a.occupied) && a.occupiedR90 == b.occupiedR90 &&
           a.occupiedA1H8 == b.occupiedA1H8 && a.occupiedA8H1 == b.occupiedA8H1 &&
           !std::memcmp(a.pieceBits, b.pieceBits, sizeof a.pieceBits) &&
           !std::memcmp(a.kingSquare, b.kingSquare, sizeof a.kingSquare) &&
           !std::memcmp(a.attackCount, b.attackCount, sizeof a.attackCount) &&
           !std::memcmp(a.holdings, b.holdings, sizeof a.holdings) && a.sideToMove == b.sideToMove &&
           !std::memcmp(a.castleRights, b.castleRights, sizeof a.castleRights) && a.epSquare == b.epSquare &&
           a.promoted == b.promoted && a.ply == b.ply && a.hashKey == b.hashKey &&
           a.material == b.material && a.placement == b.placement;
}

// One snapshot and one move list per recursion level, so a child never overwrites the list its
// parent is still looping over. A walk of depth d uses levels 0 to d - 1, which limits the depth
// to 8.
Board snapshots[8];
Move walkLists[8][MOVE_LIST_CAPACITY];

// Visits every node to the given depth: each node must be consistent from
// scratch, each make must give the key predicted before it, and each
// make/unmake pair must restore the node exactly.
int walk(Board& b, int depth, int level = 0) {
    // An inconsistent node counts as one fault and its subtree is skipped, as everything below
    // would inherit the error. The test precedes the depth check so that leaves are examined too.
    if (!boardIsConsistent(b)) return 1;
    if (depth == 0) return 0;
    int faults = 0;
    const int n = legalMoves(b, walkLists[level]);
    for (int i = 0; i < n; ++i) {
        snapshots[level] = b;
        // The prediction must be taken before make, because it is computed from the position the
        // move starts in.
        const std::uint64_t predicted = keyAfterMove(b, walkLists[level][i]);
        make(b, walkLists[level][i]);
        faults += b.hashKey != predicted;
        faults += walk(b, depth - 1, level + 1);
        unmake(b);
        // Runs after the whole subtree below the move, so it also catches damage done by deeper
        // make/unmake pairs.
        if (!sameRestingState(snapshots[level], b)) ++faults;
    }
    // Callers compare the sum with 0 only; one error can be counted at several nodes.
    return faults;
}

// Plays space-separated moves from the board's current position. Each word is parsed and tested
// against the position the previous ones left, so order matters. A failed ASSERT ends this
// function only, not the test that called it.
void play(Board& b, const char* moves) {
    std::string all(moves), word;
    // The index runs one past the last character so that the final word, which has no space after
    // it, is played as well.
    for (std::size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != ' ') {
            word += all[i];
            continue;
        }
        if (word.empty()) continue;
        Move m = parseMove(b, word.c_str());
        ASSERT_TRUE(isLegalMove(b, m)) << word;
        make(b, m);
        word.clear();
    }
}

// An empty `holding` leaves the hands of the new game as they are; `moves` may be empty too, and
// then the walk begins at the starting position.
struct WalkCase {
    bool crazyhouse;
    const char* holding;
    const char* moves;
    int depth;
};

class MakeUnmakeWalk : public ::testing::TestWithParam<WalkCase> {};

// The hands are filled before the opening moves, so captures and drops in those moves change them
// from there.
TEST_P(MakeUnmakeWalk, RestoresEveryFieldAndKeepsKeysExact) {
    const WalkCase& c = GetParam();
    startTestGame(c.crazyhouse);
    // setHoldingCount keeps the key in step, so the from-scratch key still applies.
    if (*c.holding) {
        ASSERT_TRUE(setHoldingsFromBrackets(GameBoard, c.holding));
    }
    play(GameBoard, c.moves);
    EXPECT_EQ(walk(GameBoard, c.depth), 0);
}

// Rows with filled hands stop at depth 2, since drops on empty squares multiply the moves at every
// node.
INSTANTIATE_TEST_SUITE_P(
    Positions, MakeUnmakeWalk,
    ::testing::Values(
        WalkCase{true, "", "", 3}, WalkCase{false, "", "", 3},
        // open centre with captures, castling rights and en passant in reach
        WalkCase{true, "", "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 c7c6 g1f3 c8g4 f1e2 e7e6", 3},
        WalkCase{false, "", "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 c7c6 g1f3 c8g4 f1e2 e7e6", 3},
        // pawns one step from promotion and pieces in hand
        WalkCase{true, "", "g1h3 d7d6 g2g4 c8g4 h3g5 P@c3 b2c3 b7b5 g5h7 e7e5 P@g3 a7a6 P@b6 c7b6", 3},
        WalkCase{true, "", "e2e4 d7d5 e4e5 f7f5", 3},
        // full hands under both rules
        WalkCase{false, "[PNBRQ][pnbrq]", "e2e4 e7e5", 2}, WalkCase{true, "[PPN][bq]", "d2d4 g8f6", 2}),
                         [](const auto& row) { return vantrel::rowName(std::string(row.param.crazyhouse ? "crazyhouse " : "bughouse ") + row.param.holding + " " + row.param.moves, row.index); });

// The capture lands on d6 while the pawn it takes stands on d5, so make has to empty a square the
// move word does not name. Under crazyhouse rules that pawn goes to White's hand, and unmake must
// undo all three changes.
TEST(MakeUnmake, EnPassantCaptureAndTakeBack) {
    startTestGame(true);
    play(GameBoard, "e2e4 a7a6 e4e5 d7d5");
    EXPECT_EQ(GameBoard.epSquare, sq("d6"));
    Move ep = encodeMove(sq("e5"), sq("d6"), PAWN);
    ASSERT_TRUE(isLegalMove(GameBoard, ep));
    // Static keeps the large Board off the stack. It is assigned in a separate statement because a
    // static initialiser would run only once, even if the test is repeated.
    static Board before;
    before = GameBoard;
    make(GameBoard, ep);
    EXPECT_EQ(GameBoard.pieceOn[sq("d5")], 0);
    EXPECT_EQ(GameBoard.undo[GameBoard.ply - 1].capturedPiece, PAWN);
    EXPECT_EQ(GameBoard.holdings[WHITE][PAWN], 1);
    EXPECT_TRUE(boardIsConsistent(GameBoard));
    unmake(GameBoard);
    EXPECT_EQ(GameBoard.pieceOn[sq("d5")], PAWN);
    EXPECT_EQ(GameBoard.pieceOn[sq("d6")], 0);
    EXPECT_TRUE(sameRestingState(before, GameBoard));
}

// The opening moves clear f1 and g1. Castling then moves two pieces in one make, and both of
// White's rights must go although only one rook moved. Index 1 of castleRights is the king side.
TEST(MakeUnmake, CastlingMovesTheRookAndClearsBothRights) {
    startTestGame(true);
    play(GameBoard, "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5");
    const std::uint64_t keyBefore = GameBoard.hashKey;
    make(GameBoard, 0x00063020);
    EXPECT_EQ(GameBoard.pieceOn[sq("f1")], ROOK);
    EXPECT_EQ(GameBoard.pieceOn[sq("h1")], 0);
    EXPECT_EQ(GameBoard.kingSquare[WHITE], sq("g1"));
    EXPECT_EQ(GameBoard.castleRights[WHITE][0] + GameBoard.castleRights[WHITE][1], 0);
    EXPECT_TRUE(boardIsConsistent(GameBoard));
    unmake(GameBoard);
    EXPECT_EQ(GameBoard.hashKey, keyBefore);
    EXPECT_EQ(GameBoard.kingSquare[WHITE], sq("e1"));
    EXPECT_EQ(GameBoard.castleRights[WHITE][1], 1);
}

TEST(MakeUnmake, CapturedCornerRookClearsThatRight) {
    static Board b;
    setupPosition(b, "wKe1 wBb7 wBg7 bKe8 bRa8 bRh8", WHITE, true);
    std::memset(b.castleRights[BLACK], 1, 2);
    // The rights were written straight into the board, bypassing the code that updates the key, so
    // the key is recomputed. Without this the consistency checks below would compare against a
    // stale key.
    b.hashKey = keyFromScratch(b);
    make(b, encodeMove(sq("g7"), sq("h8"), BISHOP));
    EXPECT_EQ(b.castleRights[BLACK][1], 0);
    EXPECT_EQ(b.castleRights[BLACK][0], 1);
    EXPECT_TRUE(boardIsConsistent(b));
    // Brings back both rights, so the second capture starts from the same position; the right at
    // index 1 being 1 afterwards depends on that.
    unmake(b);
    make(b, encodeMove(sq("b7"), sq("a8"), BISHOP));
    EXPECT_EQ(b.castleRights[BLACK][0], 0);
    EXPECT_EQ(b.castleRights[BLACK][1], 1);
    EXPECT_TRUE(boardIsConsistent(b));
}

// A rook or king leaving its home square takes the rights it carries, and
// only those; the key follows, and unmake gives them back.
struct RightsCase {
    // `move` is four characters, from and to. `rightsAfter` has the type and layout of
    // Board::castleRights so that the two can be compared bytewise: h8h7 leaves White {1, 1} and
    // Black {1, 0}.
    const char* move;
    Color mover;
    std::uint8_t rightsAfter[2][2];  // [colour][queen side, king side]
};

const RightsCase RIGHTS_CASES[] = {
    {"h8h7", BLACK, {{1, 1}, {1, 0}}},
    {"a8a7", BLACK, {{1, 1}, {0, 1}}},
    {"e8d8", BLACK, {{1, 1}, {0, 0}}},
    {"h1h2", WHITE, {{1, 0}, {1, 1}}},
    {"a1a2", WHITE, {{0, 1}, {1, 1}}},
    {"e1f1", WHITE, {{0, 0}, {1, 1}}},
};

TEST(MakeUnmake, AHomePieceLeavingClearsExactlyItsRights) {
    for (const RightsCase& c : RIGHTS_CASES) {
        // One static Board serves every row; setupPosition rebuilds it and the rights are then all
        // set to 1 again.
        static Board b;
        setupPosition(b, "wKe1 wRa1 wRh1 bKe8 bRa8 bRh8", c.mover, true);
        std::memset(b.castleRights, 1, sizeof b.castleRights);
        b.hashKey = keyFromScratch(b);
        const std::uint64_t keyBefore = b.hashKey;
        const Square from = sq(c.move), to = sq(c.move + 2);
        make(b, encodeMove(from, to, b.pieceOn[from]));
        EXPECT_EQ(std::memcmp(b.castleRights, c.rightsAfter, sizeof b.castleRights), 0) << c.move;
        EXPECT_EQ(b.hashKey, keyFromScratch(b)) << c.move;
        unmake(b);
        EXPECT_EQ(b.hashKey, keyBefore) << c.move;
        // Black's king side and White's queen side: h8h7 clears the first and a1a2 the second, so
        // the sum reaches 2 only if unmake gave the lost one back.
        EXPECT_EQ(b.castleRights[BLACK][1] + b.castleRights[WHITE][0], 2) << c.move;
    }
}

// These words go straight to make and are not tested for legality. The rook dropped on c5 does not
// answer the queen's check on g7, so the sequence could not be played through play().
TEST(MakeUnmake, CrazyhousePromotedPieceGoesToHandAsPawn) {
    static Board b;
    setupPosition(b, "wKa1 wPb7 bKh8 bRc8", WHITE, true);
    make(b, encodeMove(sq("b7"), sq("c8"), PAWN, QUEEN));
    EXPECT_EQ(b.promoted, 1ULL << sq("c8"));
    // The rook on c8 was not a promoted piece, so it enters the hand as a rook.
    EXPECT_EQ(b.holdings[WHITE][ROOK], 1);
    make(b, encodeMove(sq("h8"), sq("g7"), KING));
    make(b, encodeMove(sq("c8"), sq("c3"), QUEEN));  // the mark travels with the piece
    EXPECT_EQ(b.promoted, 1ULL << sq("c3"));
    static Board beforeCapture;
    // A black rook drop then capture of the promoted queen: black gains a pawn, not a queen.
    setHoldingCount(b, BLACK, ROOK, 1);
    make(b, encodeMove(DROP_MARK, sq("c5"), ROOK));
    make(b, encodeMove(sq("a1"), sq("b1"), KING));
    // Taken after the drop and the king move, so it holds the position in which the queen on c3
    // still carries its mark.
    beforeCapture = b;
    make(b, encodeMove(sq("c5"), sq("c3"), ROOK));
    EXPECT_TRUE(b.undo[b.ply - 1].capturedWasPromoted);
    EXPECT_EQ(b.holdings[BLACK][PAWN], 1);
    EXPECT_EQ(b.holdings[BLACK][QUEEN], 0);
    EXPECT_EQ(b.promoted, 0u);
    EXPECT_TRUE(boardIsConsistent(b));
    unmake(b);
    EXPECT_TRUE(sameRestingState(beforeCapture, b));
    EXPECT_EQ(b.promoted, 1ULL << sq("c3"));
}

// In bughouse a captured piece goes to the partner's board, so White's own hand stays empty.
// Material is counted from White's side and rises by the one pawn taken.
TEST(MakeUnmake, BughouseCaptureLeavesHandsAndMovesMaterial) {
    startTestGame(false);
    play(GameBoard, "e2e4 d7d5");
    const int material = GameBoard.material;
    make(GameBoard, encodeMove(sq("e4"), sq("d5"), PAWN));
    EXPECT_EQ(GameBoard.holdings[WHITE][PAWN], 0);
    EXPECT_EQ(GameBoard.material, material + evalParams.pieceValues[PAWN]);
}

TEST(MakeUnmake, DropKeepsMaterialAndClearsEnPassant) {
    startTestGame(true);
    setHoldingCount(GameBoard, BLACK, KNIGHT, 1);
    play(GameBoard, "e2e4");
    // Read after the knight was put in hand, so it already includes that knight. Dropping it only
    // moves it from hand to board, and the total must not change.
    const int material = GameBoard.material;
    make(GameBoard, encodeMove(DROP_MARK, sq("f6"), KNIGHT));
    EXPECT_EQ(GameBoard.material, material);
    EXPECT_EQ(GameBoard.epSquare, NO_EP);
    EXPECT_EQ(GameBoard.holdings[BLACK][KNIGHT], 0);
    EXPECT_TRUE(boardIsConsistent(GameBoard));
}

// Passing clears the en passant square but leaves the key alone, so during the null move the key
// still contains the term for e3. A comparison with a from-scratch key would not fit between the
// two calls.
TEST(MakeUnmake, NullMoveKeepsKeyAndRestoresEnPassant) {
    startTestGame(true);
    play(GameBoard, "e2e4");
    const std::uint64_t key = GameBoard.hashKey;
    makeNullMove(GameBoard);
    EXPECT_EQ(GameBoard.sideToMove, WHITE);
    EXPECT_EQ(GameBoard.epSquare, NO_EP);
    EXPECT_EQ(GameBoard.hashKey, key);
    EXPECT_EQ(GameBoard.newAttacks[GameBoard.ply], 0u);
    unmakeNullMove(GameBoard);
    EXPECT_EQ(GameBoard.epSquare, sq("e3"));
    EXPECT_EQ(GameBoard.sideToMove, BLACK);
}

// Keys are toggled by XOR, so a knight's trip out and back cancels exactly. The key has no term
// for the side to move: after e2e4 it differs from the start by the pawn's two squares and the en
// passant change alone.
TEST(HashKeys, SetUpIsRepeatableAndMovesToggleExactly) {
    startTestGame(true);
    const std::uint64_t start = GameBoard.hashKey;
    startTestGame(true);
    EXPECT_EQ(GameBoard.hashKey, start);
    play(GameBoard, "g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(GameBoard.hashKey, start);
    startTestGame(true);
    play(GameBoard, "e2e4");
    const HashKeyTables& t = hashKeyTables;
    EXPECT_EQ(GameBoard.hashKey, start ^ t.pieceKeys[WHITE][PAWN][sq("e2")] ^ t.pieceKeys[WHITE][PAWN][sq("e4")] ^
                                     t.epKeys[NO_EP] ^ t.epKeys[sq("e3")]);
    // The reply ends the en passant chance, so both en passant terms cancel and only the four
    // piece keys remain.
    play(GameBoard, "g8f6");
    EXPECT_EQ(GameBoard.hashKey, start ^ t.pieceKeys[WHITE][PAWN][sq("e2")] ^ t.pieceKeys[WHITE][PAWN][sq("e4")] ^
                                     t.pieceKeys[BLACK][KNIGHT][sq("g8")] ^ t.pieceKeys[BLACK][KNIGHT][sq("f6")]);
}

// The saved learn file is indexed by these keys, so the tables must come out
// of one fixed stream of draws in one fixed order; self-consistency alone
// would not notice a reordering. The stream is rebuilt here from the
// generator's formula, not from the engine's own routine.
TEST(HashKeys, DrawnInFixedOrderFromTheFixedSeed) {
    startTestGame(true);
    std::vector<std::uint64_t> stream;
    std::uint32_t state = ZOBRIST_SEED;
    // 768 piece keys, 204 hand keys (counts 0 to 16 for each of 12 pieces), 66 en passant keys and
    // 4 castling keys: 1042 in all.
    for (int k = 0; k < 12 * 64 + 12 * 17 + 66 + 4; ++k) {
        std::uint64_t key = 0;
        for (int part = 0; part < 4; ++part) {
            // The 32-bit unsigned type matters: the product is meant to wrap. Each step gives 15
            // bits, placed in a 16-bit slot, so four steps make one key.
            state = state * 214013u + 2531011u;
            key = key << 16 | ((state >> 16) & 0x7FFF);
        }
        stream.push_back(key);
    }
    const HashKeyTables& t = hashKeyTables;
    // The checks sit at the ends of the blocks, where a shifted or swapped block would show.
    // White's piece keys take entries 0 to 383 and Black's start at 384.
    EXPECT_EQ(t.pieceKeys[WHITE][PAWN][0], stream[0]);
    EXPECT_EQ(t.pieceKeys[WHITE][KING][63], stream[6 * 64 - 1]);
    EXPECT_EQ(t.pieceKeys[BLACK][PAWN][0], stream[6 * 64]);
    EXPECT_EQ(t.holdingKeys[WHITE][PAWN][0], stream[12 * 64]);
    EXPECT_EQ(t.holdingKeys[BLACK][KING][16], stream[12 * 64 + 12 * 17 - 1]);
    const int ep = 12 * 64 + 12 * 17;
    EXPECT_EQ(t.epKeys[0], stream[ep]);
    EXPECT_EQ(t.epKeys[NO_EP], stream[ep + 65]);
    const int castle = ep + 66;
    // Castling keys begin at entry 972 + 66 = 1038, and each colour draws its king side before its
    // queen side.
    EXPECT_EQ(t.castleKeys[WHITE][1], stream[castle]);
    EXPECT_EQ(t.castleKeys[WHITE][0], stream[castle + 1]);
    EXPECT_EQ(t.castleKeys[BLACK][1], stream[castle + 2]);
    EXPECT_EQ(t.castleKeys[BLACK][0], stream[castle + 3]);

    // The starting key adds the piece keys (an XOR would differ wherever
    // carries occur) and then XORs in the four rights.
    std::uint64_t start = 0;
    for (int f = 0; f < 8; ++f) {
        static const PieceType backRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
        // Piece types count from 1, hence the - 1 when a type selects its run of 64 keys. Black's
        // runs start six types later.
        start += stream[(backRank[f] - 1) * 64 + makeSquare(f, 0)] + stream[makeSquare(f, 1)];
        start += stream[(6 + backRank[f] - 1) * 64 + makeSquare(f, 7)] + stream[6 * 64 + makeSquare(f, 6)];
    }
    for (int i = 0; i < 4; ++i) start ^= stream[castle + i];
    EXPECT_EQ(GameBoard.hashKey, start);
}

// setHoldingCount sets a count rather than adding to it, so 3, 1, 3 must give the same key as 3
// alone, and 0 the original one. Material counts hands for White and against Black: two pawns each
// cancel to 0.
TEST(HashKeys, HoldingCountsKeepKeyAndMaterialInStep) {
    startTestGame(false);
    const std::uint64_t key = GameBoard.hashKey;
    setHoldingCount(GameBoard, WHITE, KNIGHT, 3);
    const std::uint64_t three = GameBoard.hashKey;
    setHoldingCount(GameBoard, WHITE, KNIGHT, 1);
    setHoldingCount(GameBoard, WHITE, KNIGHT, 3);
    EXPECT_EQ(GameBoard.hashKey, three);
    setHoldingCount(GameBoard, WHITE, KNIGHT, 0);
    EXPECT_EQ(GameBoard.hashKey, key);
    setHoldingCount(GameBoard, WHITE, PAWN, 2);
    EXPECT_EQ(GameBoard.material, 2 * evalParams.pieceValues[PAWN]);
    setHoldingCount(GameBoard, BLACK, PAWN, 2);
    EXPECT_EQ(GameBoard.material, 0);
    // More than the key table holds is cut to the largest count it has.
    setHoldingCount(GameBoard, BLACK, QUEEN, 40);
    EXPECT_EQ(GameBoard.holdings[BLACK][QUEEN], MAX_HOLDING);
    EXPECT_TRUE(boardIsConsistent(GameBoard));
}

TEST(SetUp, NewGameState) {
    startTestGame(true);
    const Board& b = GameBoard;
    // The ply starts at 1, not 0, so ply - 1 is a valid index even before the first move.
    EXPECT_EQ(b.ply, 1);
    EXPECT_EQ(b.sideToMove, WHITE);
    EXPECT_EQ(b.engineColor, BLACK);
    EXPECT_EQ(b.clockMs[WHITE], 60000);
    EXPECT_EQ(b.clockMs[BLACK], 60000);
    EXPECT_EQ(b.material, 0);
    EXPECT_EQ(b.placement, 0);
    EXPECT_EQ(b.epSquare, NO_EP);
    EXPECT_TRUE(boardIsConsistent(b));
}

// copyBoard takes the source first. Moves on the copy must not reach GameBoard, and the variant
// rules must travel with the copy.
TEST(SetUp, CopyIsIndependent) {
    startTestGame(true);
    copyBoard(GameBoard, SearchBoard);
    static Board before;
    before = GameBoard;
    play(SearchBoard, "e2e4 e7e5 g1f3");
    EXPECT_TRUE(sameRestingState(before, GameBoard));
    EXPECT_TRUE(usesCrazyhouseRules(SearchBoard));
}

// Values are seen from the owner's side: a black pawn on e7 scores the same, with the same sign,
// as a white one on e2. All scale with defactor, so a defactor of 3 would make both -18.
TEST(Placement, TablesFollowDefactor) {
    startTestGame(true);
    EXPECT_EQ(placementTable[WHITE][PAWN][sq("e2")], -6 * evalParams.defactor);
    EXPECT_EQ(placementTable[BLACK][PAWN][sq("e7")], -6 * evalParams.defactor);
    EXPECT_EQ(placementTable[WHITE][KING][sq("e1")], 1 * evalParams.defactor);
    EXPECT_EQ(placementTable[WHITE][KING][sq("g1")], 2 * evalParams.defactor);
    EXPECT_EQ(placementTable[BLACK][KING][sq("e8")], 1 * evalParams.defactor);
}

}  // namespace
}  // namespace vantrel
