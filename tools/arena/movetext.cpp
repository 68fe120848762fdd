/*
 * Turns moves into text and text back into moves. Reading does not parse: it tidies the text a
 * little, writes out the legal moves of the position one by one and returns the first whose text
 * is the same, coordinates before algebraic, so the answer is a legal move or MOVE_END. The two
 * static lists are shared between calls, so one thread at a time may use the algebraic and reading
 * functions.
 */
#include "tools/arena/movetext.h"

#include <cctype>

#include "position/legal.h"

namespace vantrel::arena {

namespace {

const char PIECE_LETTERS[] = " PRNBQK";

std::string squareText(Square s) { return {char('a' + fileOf(s)), char('1' + rankOf(s))}; }

Move legalList[MOVE_LIST_CAPACITY];
Move rivalList[MOVE_LIST_CAPACITY];

}  // namespace

std::string coordinateText(Move m) {
    if (isDrop(m)) return std::string(1, PIECE_LETTERS[movePiece(m)]) + "@" + squareText(moveTo(m));
    std::string text = squareText(moveFrom(m)) + squareText(moveTo(m));
    if (movePromotion(m) != 0) text += char(std::tolower(PIECE_LETTERS[movePromotion(m)]));
    return text;
}

std::string sanWithoutSuffix(Board& b, Move m) {
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m);
    if (isDrop(m)) return std::string(1, PIECE_LETTERS[piece]) + "@" + squareText(to);
    // Squares are numbered file by file, eight to a file, so two files toward h is +16; an
    // ordinary king step changes the number by at most 9.
    if (piece == KING && to == from + 16) return "O-O";
    if (piece == KING && to == from - 16) return "O-O-O";

    // A pawn taking en passant lands on an empty square, so the target square alone does not show
    // the capture.
    const bool capture = b.pieceOn[to] != EMPTY || (piece == PAWN && to == b.epSquare);
    std::string text;
    if (piece == PAWN) {
        if (capture) text = std::string(1, char('a' + fileOf(from))) + "x";
    } else {
        text = PIECE_LETTERS[piece];
        // Name the origin only as far as another piece of the kind could reach the square too.
        const int n = legalMoves(b, rivalList);
        bool rival = false, sameFile = false, sameRank = false;
        for (int i = 0; i < n; ++i) {
            const Move o = rivalList[i];
            if (o == m || isDrop(o) || movePiece(o) != piece || moveTo(o) != to) continue;
            rival = true;
            sameFile |= fileOf(moveFrom(o)) == fileOf(from);
            sameRank |= rankOf(moveFrom(o)) == rankOf(from);
        }
        // Knights on b1 and f3 bound for d2 give Nbd2; rooks on a1 and a5 bound for a3 share the
        // file, so the rank is used: R1a3. Both are written when rivals share the file and the
        // rank.
        if (rival && (!sameFile || sameRank)) text += char('a' + fileOf(from));
        if (rival && sameFile) text += char('1' + rankOf(from));
        if (capture) text += "x";
    }
    text += squareText(to);
    if (movePromotion(m) != 0) text += std::string("=") + PIECE_LETTERS[movePromotion(m)];
    return text;
}

Move readMoveText(Board& b, const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '+' || t.back() == '#' || t.back() == '!' || t.back() == '?')) t.pop_back();
    if (t.empty()) return MOVE_END;
    for (char& c : t)
        if (c == '0') c = 'O';  // 0-0 is O-O
    // Coordinates: promotion and drop letters in any case, "e7e8=q" as "e7e8q".
    std::string coordinate = t;
    if (coordinate.size() == 6 && coordinate[4] == '=') coordinate.erase(4, 1);
    if (coordinate.size() == 5 && coordinate[0] != 'O') coordinate[4] = char(std::tolower(coordinate[4]));
    if (coordinate.size() == 4 && coordinate[1] == '@') coordinate[0] = char(std::toupper(coordinate[0]));

    const int n = legalMoves(b, legalList);
    for (int i = 0; i < n; ++i)
        if (coordinateText(legalList[i]) == coordinate) return legalList[i];
    // sanWithoutSuffix reuses its own list, so the candidates stay intact here.
    for (int i = 0; i < n; ++i)
        if (sanWithoutSuffix(b, legalList[i]) == t) return legalList[i];
    return MOVE_END;
}

}  // namespace vantrel::arena
