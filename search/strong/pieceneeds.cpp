/*
 * Finds the piece types that would give the side to move a mating drop by lending it each one on a
 * copied board, and converts such sets to and from message words. The partner's own request waits
 * in partnerKeeps until sentWorthAtRoot turns it into capture values, so one that arrives during a
 * search counts from the next root.
 */
#include "search/strong/pieceneeds.h"

#include <cctype>

#include "board/attacks.h"
#include "position/legal.h"
#include "position/setup.h"
#include "search/worker.h"

namespace vantrel::strong {

PieceSet partnerKeeps = 0;

namespace {

constexpr char LETTERS[] = " prnbq";  // by PieceType

// The set of one piece type.
constexpr PieceSet only(PieceType t) { return PieceSet(1u << t); }

bool dropLeavesNoMove(Board& b, Move m) {
    make(b, m);
    // After make the side to move is the one dropped against; without the check test a stalemate
    // would count too.
    const bool stuck = inCheck(b, b.sideToMove) && countLegalMoves(b) == 0;
    unmake(b);
    return stuck;
}

}  // namespace

PieceSet piecesThatWouldMate(const Board& b) {
    const Color s = b.sideToMove;
    if (inCheck(b, otherColor(s))) return 0;
    // The command thread's scratch board: a Board is too large for its stack.
    static Board scratch;
    static Move list[MOVE_LIST_CAPACITY];
    copyBoard(b, scratch);
    PieceSet found = 0;
    for (PieceType t = PAWN; t <= QUEEN; ++t) {
        if (b.holdings[s][t] != 0) continue;
        setHoldingCount(scratch, s, t, 1);
        const int n = legalMoves(scratch, list);
        // Each trial drop is unmade, so the list stays valid for scratch, and one hit settles the
        // type.
        for (int i = 0; i < n; ++i)
            if (isDrop(list[i]) && movePiece(list[i]) == t && dropLeavesNoMove(scratch, list[i])) {
                found |= only(t);
                break;
            }
        setHoldingCount(scratch, s, t, 0);
    }
    return found;
}

void pieceSetText(PieceSet set, char* out) {
    *out++ = '-';
    // The strongest piece first, as a player would say it.
    for (PieceType t : {QUEEN, ROOK, BISHOP, KNIGHT, PAWN})
        if (set & only(t)) *out++ = LETTERS[t];
    *out = '\0';
}

// Letters may come in either case, any order and repeated: "-Qn" sets bits 5 and 3, giving 40, and
// "-" alone gives 0.
bool readPieceSetText(const char* word, PieceSet& set) {
    if (word[0] != '-') return false;
    PieceSet read = 0;
    for (const char* p = word + 1; *p != '\0'; ++p) {
        PieceType t = EMPTY;
        for (PieceType u = PAWN; u <= QUEEN; ++u)
            if (std::tolower(static_cast<unsigned char>(*p)) == LETTERS[u]) t = u;
        if (t == EMPTY) return false;
        read |= only(t);
    }
    set = read;
    return true;
}

void sentWorthAtRoot(SearchWorker& w) {
    w.strong.sentWorth = sentWorthFor(partnerKeeps, w.board.engineColor);
}

}  // namespace vantrel::strong
