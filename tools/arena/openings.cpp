/*
 * Finds moves from the start position to a given EPD position by trying legal moves depth first.
 * lineToPosition parses the text into a Target, then calls walk with growing ply counts, so the
 * line it returns is a shortest one. walk plays and takes back moves on the one static walkBoard
 * and drops branches that can no longer reach the target. The static board and lists and the
 * global crazyhouse mode allow one call at a time.
 */
#include "tools/arena/openings.h"

#include <cctype>
#include <cstring>
#include <fstream>

#include "board/history.h"
#include "board/tables.h"
#include "position/fen.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"
#include "search/gamestate.h"
#include "tools/arena/movetext.h"

namespace vantrel::arena {

namespace {

// Bounds the depth of walk and with it the number of lists in walkLists; lineToPosition cuts
// larger requests down to it.
constexpr int MAX_BOOK_PLIES = 8;

struct Target {
    int piece[2][64] = {};  // PieceType of each colour on each square, 0 = none
    int holdings[2][7] = {};
    Color side = WHITE;
    // Second index 1 is the king's side, 0 the queen's, as in the board's castleRights.
    int castle[2][2] = {};
};

Board walkBoard;  // about 370 KB: static, never on the stack
// One list per depth: a call of walk is still going through its own list while the deeper call
// fills the next.
Move walkLists[MAX_BOOK_PLIES][MOVE_LIST_CAPACITY];

bool readTarget(const std::string& epd, Target& t, std::string& error) {
    std::size_t i = epd.find_first_not_of(" \t");
    if (i == std::string::npos) return error = "empty line", false;
    int file = 0, rank = 7;
    for (; i < epd.size() && epd[i] != ' ' && epd[i] != '['; ++i) {
        const char c = epd[i];
        if (c == '/') {
            // A slash is valid after exactly eight files and not after the last rank, so
            // "ppppppp/" fails with seven.
            if (file != 8 || rank == 0) return error = "bad board text", false;
            file = 0, --rank;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else if (c == '~') {
            // A promoted piece; the moves that reach it are the same.
        } else if (PieceType p = pieceOfLetter(c); p != EMPTY && file < 8) {
            t.piece[std::isupper(static_cast<unsigned char>(c)) ? WHITE : BLACK][makeSquare(file, rank)] = p;
            ++file;
        } else {
            return error = "bad board text", false;
        }
        if (file > 8) return error = "bad board text", false;
    }
    if (file != 8 || rank != 0) return error = "bad board text", false;
    if (i < epd.size() && epd[i] == '[') {
        for (++i; i < epd.size() && epd[i] != ']'; ++i) {
            const PieceType p = pieceOfLetter(epd[i]);
            if (p == EMPTY || p == KING) return error = "bad holdings", false;
            ++t.holdings[std::isupper(static_cast<unsigned char>(epd[i])) ? WHITE : BLACK][p];
        }
        if (i == epd.size()) return error = "bad holdings", false;
        ++i;
    }
    char side = 0;
    char castling[8] = "";
    // Both the side and a castling field must be there ("-" will do); what follows them, such as
    // an en passant square, is not read.
    if (std::sscanf(epd.c_str() + i, " %c %7s", &side, castling) != 2 || (side != 'w' && side != 'b'))
        return error = "no side to move", false;
    t.side = side == 'w' ? WHITE : BLACK;
    for (const char* c = castling; *c; ++c) {
        if (*c == 'K') t.castle[WHITE][1] = 1;
        else if (*c == 'Q') t.castle[WHITE][0] = 1;
        else if (*c == 'k') t.castle[BLACK][1] = 1;
        else if (*c == 'q') t.castle[BLACK][0] = 1;
        else if (*c != '-') return error = "bad castling rights", false;
    }
    return true;
}

// Squares where a colour's pieces differ from the target's.
int mismatches(const Board& b, const Target& t, Color c) {
    int n = 0;
    for (Square s = 0; s < 64; ++s) {
        // A square held by the other colour counts as empty for this one.
        const int here = (b.occupied[c] >> s & 1) ? b.pieceOn[s] : EMPTY;
        n += here != t.piece[c][s];
    }
    return n;
}

bool reached(const Board& b, const Target& t) {
    if (b.sideToMove != t.side) return false;
    for (Color c : {WHITE, BLACK}) {
        if (mismatches(b, t, c) != 0) return false;
        for (PieceType p = PAWN; p <= QUEEN; ++p)
            if (b.holdings[c][p] != t.holdings[c][p]) return false;
        for (int side = 0; side < 2; ++side)
            if (b.castleRights[c][side] != t.castle[c][side]) return false;
    }
    return true;
}

// A move changes at most four squares of the mover's pieces (castling) and
// one of the other side's (a capture), which bounds what the plies left can mend.
bool stillReachable(const Board& b, const Target& t, int pliesLeft) {
    // With an odd count the side to move has the extra ply: 3 plies left give it 2 and the other
    // side 1, so the limits are 4 * 2 + 1 = 9 mismatches for the mover and 4 * 1 + 2 = 6 for the
    // other.
    const int moverPlies = (pliesLeft + 1) / 2, otherPlies = pliesLeft / 2;
    const Color mover = b.sideToMove, other = otherColor(mover);
    return mismatches(b, t, mover) <= 4 * moverPlies + otherPlies &&
           mismatches(b, t, other) <= 4 * otherPlies + moverPlies;
}

// Searches for a line of exactly pliesLeft plies. On success the moves stay in line, on failure
// line is as it was on entry; the board is taken back in both cases, before the result is looked
// at.
bool walk(const Target& t, int pliesLeft, int depth, std::vector<Move>& line) {
    Board& b = walkBoard;
    if (pliesLeft == 0) return reached(b, t);
    if (!stillReachable(b, t, pliesLeft)) return false;
    Move* list = walkLists[depth];
    const int n = legalMoves(b, list);
    for (int i = 0; i < n; ++i) {
        make(b, list[i]);
        line.push_back(list[i]);
        const bool found = walk(t, pliesLeft - 1, depth + 1, line);
        unmake(b);
        if (found) return true;
        line.pop_back();
    }
    return false;
}

}  // namespace

std::vector<std::string> lineToPosition(const std::string& epd, int maxPlies, std::string& error) {
    static bool tablesBuilt = false;
    if (!tablesBuilt) {
        buildTables();
        buildPlacementTables();
        tablesBuilt = true;
    }
    Target t;
    if (!readTarget(epd, t, error)) return {};
    if (maxPlies > MAX_BOOK_PLIES) maxPlies = MAX_BOOK_PLIES;
    // The mode is shared with other code, so the caller's value is put back before returning.
    const int savedMode = gameState.crazyhouseMode;
    gameState.crazyhouseMode = 1;
    std::vector<Move> line;
    bool found = false;
    // The side to move fixes the parity of the ply count. The move generator
    // orders quiet moves by the move history: a fresh one each time makes the
    // line found the same whatever ran before.
    for (int plies = t.side == WHITE ? 0 : 1; plies <= maxPlies && !found; plies += 2) {
        resetHistory();
        setupInitialPosition(walkBoard);
        useCrazyhouseRules(walkBoard);
        line.clear();
        found = walk(t, plies, 0, line);
    }
    std::vector<std::string> moves;
    if (found) {
        resetHistory();
        setupInitialPosition(walkBoard);
        useCrazyhouseRules(walkBoard);
        for (Move m : line) {
            moves.push_back(coordinateText(m));
            make(walkBoard, m);
        }
    } else {
        error = "no line of at most " + std::to_string(maxPlies) + " plies reaches it";
    }
    gameState.crazyhouseMode = savedMode;
    return moves;
}

bool readEpdFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = "cannot read " + path, false;
    // Lines are kept as they stand; those made up of blanks, carriage returns and semicolons alone
    // are dropped.
    for (std::string text; std::getline(in, text);)
        if (text.find_first_not_of(" \t\r;") != std::string::npos) lines.push_back(text);
    if (lines.empty()) return error = path + " holds no position", false;
    return true;
}

}  // namespace vantrel::arena
