/*
 * Counts the leaves of the legal-move tree by making and unmaking moves depth first, and prepares
 * the reference cases for it. A case line is parsed, then set up on the shared GameBoard, from
 * which a count can start. The move lists are static, so two counts must not run at the same time.
 */
#include "testmodes/perft.h"

#include <cctype>
#include <sstream>

#include "engine/notation.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/setup.h"
#include "search/gamestate.h"

namespace vantrel {

namespace {

// One list per remaining depth, so counting allocates nothing.
// A cache line more than a list area per row, so the rows do not begin in the same cache sets.
Move perftLists[MAX_HEIGHT + 1][MOVE_LIST_CAPACITY + 16];

// A call at depth 3 walks row 3 while the calls below it fill row 2, so a list stays intact during
// its loop. Each make is paired with an unmake, which leaves the board as it was found.
std::uint64_t perftAt(Board& b, int depth) {
    // The last ply is counted, not listed: no move there is made or ordered.
    if (depth <= 1) return std::uint64_t(countLegalMoves(b));
    Move* list = perftLists[depth];
    const int n = legalMoves(b, list);
    std::uint64_t nodes = 0;
    for (int i = 0; i < n; ++i) {
        make(b, list[i]);
        nodes += perftAt(b, depth - 1);
        unmake(b);
    }
    return nodes;
}

// Returns 0 for a letter that cannot be held, the king's included, which makes the caller refuse
// the text.
int holdingPiece(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'P': return PAWN;
    case 'R': return ROOK;
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'Q': return QUEEN;
    default: return 0;
    }
}

}  // namespace

std::uint64_t perft(Board& b, int depth) {
    if (depth <= 0) return 1;
    // Keeps the recursion inside the rows of perftLists and the board inside its ply limit. The 0
    // means refused here, but a position without legal moves counts 0 as well.
    if (depth > MAX_HEIGHT || b.ply + depth > MAX_PLIES - 2) return 0;
    return perftAt(b, depth);
}

// The fields are gathered in a local case, so out is unchanged when the line is refused.
bool parsePerftCase(const std::string& line, PerftCase& out) {
    std::istringstream in(line);
    std::string variant;
    if (!(in >> variant) || (variant != "crazyhouse" && variant != "bughouse")) return false;
    PerftCase c;
    c.crazyhouse = variant == "crazyhouse";
    if (!(in >> c.holding >> c.depth >> c.nodes)) return false;
    std::string move;
    while (in >> move) c.moves += (c.moves.empty() ? "" : " ") + move;
    out = c;
    return true;
}

bool setHoldingsFromBrackets(Board& b, const std::string& text) {
    // Both hands are counted before the board is touched, so malformed text changes nothing.
    // "[PPN][q]" gives White two pawns and a knight and Black a queen; types not named are set to
    // 0.
    int counts[2][7] = {};
    std::size_t pos = 0;
    for (Color c : {WHITE, BLACK}) {
        if (pos >= text.size() || text[pos] != '[') return false;
        for (++pos; pos < text.size() && text[pos] != ']'; ++pos) {
            int t = holdingPiece(text[pos]);
            if (!t || ++counts[c][t] > MAX_HOLDING) return false;
        }
        if (pos >= text.size()) return false;
        ++pos;
    }
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) setHoldingCount(b, c, t, counts[c][t]);
    return true;
}

// The hands are set before the moves are played, because a drop among them needs its piece. After
// a failure GameBoard keeps whatever was already set up.
bool setupPerftPosition(const PerftCase& c, std::string& error) {
    setupNewGame();
    if (c.crazyhouse) useCrazyhouseRules(GameBoard);
    else useBughouseRules(GameBoard);
    gameState.crazyhouseMode = c.crazyhouse ? 1 : 0;
    if (c.holding != "-" && !setHoldingsFromBrackets(GameBoard, c.holding)) {
        error = "bad holding " + c.holding;
        return false;
    }
    std::istringstream in(c.moves);
    std::string text;
    while (in >> text) {
        Move m = parseMove(GameBoard, text.c_str());
        if (!isLegalMove(GameBoard, m)) {
            error = "illegal move " + text;
            return false;
        }
        make(GameBoard, m);
    }
    return true;
}

}  // namespace vantrel
