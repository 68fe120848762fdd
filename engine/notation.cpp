#include "engine/notation.h"

#include <cstdio>
#include <cstring>

#include "board/tables.h"
#include "engine/console.h"
#include "position/legal.h"

namespace vantrel {

namespace {

// The algebraic reader matches against this list; it is large, and
// parseMove is never re-entered while it reads it.
Move legalList[MOVE_LIST_CAPACITY];

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// 0 for a character that names no piece.
PieceType pieceFromLetter(char c) {
    switch (c) {
    case 'B': case 'b': return BISHOP;
    case 'K': case 'k': return KING;
    case 'N': case 'n': return KNIGHT;
    case 'P': case 'p': return PAWN;
    case 'Q': case 'q': return QUEEN;
    case 'R': case 'r': return ROOK;
    default: return EMPTY;
    }
}

// Prefix tests that stop at the text's end, so a short text is never read past.
bool beginsWith(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}
bool beginsWithAnyCase(const char* text, const char* word) {
    for (; *word != '\0'; ++text, ++word)
        if (*text == '\0' || lowerAscii(*text) != *word) return false;
    return true;
}

void writeSquare(Square s, char* text) {
    text[0] = char('a' + fileOf(s));
    text[1] = char('1' + rankOf(s));
}

bool squareIsEmpty(const Board& b, Square s) {
    return ((b.occupied[WHITE] | b.occupied[BLACK]) >> s & 1) == 0;
}

Move queenSideCastling(const Board& b) {
    return b.sideToMove == WHITE ? encodeMove(32, 16, KING) : encodeMove(39, 23, KING);
}
Move kingSideCastling(const Board& b) {
    return b.sideToMove == WHITE ? encodeMove(32, 48, KING) : encodeMove(39, 55, KING);
}

// Some interfaces (PyChess among them) write castling as the king taking its
// own rook, "e8h8": no move of that shape is legal otherwise, so it castles.
bool isKingTakingOwnRook(const Board& b, const char* text, Square king, Square rook, const char* word) {
    if (b.pieceOn[king] != KING || b.pieceOn[rook] != ROOK || !beginsWithAnyCase(text, word)) return false;
    const Bitboard both = oneBit[king] | oneBit[rook];
    return (b.occupied[WHITE] & both) == both || (b.occupied[BLACK] & both) == both;
}

// The castling words name the castling of the side to move, whatever square
// they spell, so an interface that always sends e1g1 still castles for black.
bool isQueenSideWord(const Board& b, const char* text) {
    return beginsWith(text, "0-0-0") || beginsWith(text, "o-o-o") || beginsWith(text, "O-O-O") ||
           (b.pieceOn[32] == KING && beginsWithAnyCase(text, "e1c1")) ||
           (b.pieceOn[39] == KING && beginsWithAnyCase(text, "e8c8")) ||
           isKingTakingOwnRook(b, text, 32, 0, "e1a1") || isKingTakingOwnRook(b, text, 39, 7, "e8a8");
}
bool isKingSideWord(const Board& b, const char* text) {
    return beginsWith(text, "0-0") || beginsWith(text, "o-o") || beginsWith(text, "O-O") ||
           (b.pieceOn[32] == KING && beginsWithAnyCase(text, "e1g1")) ||
           (b.pieceOn[39] == KING && beginsWithAnyCase(text, "e8g8")) ||
           isKingTakingOwnRook(b, text, 32, 56, "e1h1") || isKingTakingOwnRook(b, text, 39, 63, "e8h8");
}

// What an algebraic text asks for; -1 marks a coordinate left open.
struct AlgebraicWish {
    int destFile = -1, destRank = -1, originFile = -1, originRank = -1;
    PieceType piece = PAWN;
    PieceType promotion = EMPTY;
};

bool fits(Move m, const AlgebraicWish& w) {
    if (isDrop(m)) return false;
    const Square from = moveFrom(m), to = moveTo(m);
    return fileOf(to) == w.destFile && (w.destRank < 0 || rankOf(to) == w.destRank) &&
           (w.originRank < 0 || rankOf(from) == w.originRank) &&
           (w.originFile < 0 || fileOf(from) == w.originFile) && movePromotion(m) == w.promotion &&
           movePiece(m) == w.piece;
}

// A plain pawn advance (e4, e8=Q) goes to an empty square only; a pawn
// capture onto the same square needs its file letter.
Move matchPawnAdvance(const Board& b, const AlgebraicWish& w, int count) {
    if (w.destRank < 0) return MOVE_END;
    const Square to = makeSquare(w.destFile, w.destRank);
    if (!squareIsEmpty(b, to)) return MOVE_END;
    for (int i = 0; i < count; ++i) {
        const Move m = legalList[i];
        if (moveTo(m) == to && movePiece(m) == PAWN && movePromotion(m) == w.promotion && !isDrop(m))
            return m;
    }
    return MOVE_END;
}

// Two fitting moves mean the text was ambiguous, which is refused rather than guessed.
Move matchUnique(const AlgebraicWish& w, int count) {
    Move found = MOVE_END;
    for (int i = 0; i < count; ++i) {
        if (!fits(legalList[i], w)) continue;
        if (found != MOVE_END) return MOVE_END;
        found = legalList[i];
    }
    return found;
}

// The text is read from its end, because the destination is the one part
// every algebraic move has; i is the current character and never leaves the text.
Move parseAlgebraic(Board& b, const char* text) {
    const int count = legalMoves(b, legalList);
    const int n = int(std::strlen(text));
    int i = n - 1;
    while (i > 0 && (text[i] == '+' || text[i] == '#')) --i;
    // A single remaining character can never name a move.
    if (i <= 0) return MOVE_END;

    AlgebraicWish w;
    if (text[i - 1] == '=') {
        w.promotion = pieceFromLetter(text[i]);
        if (w.promotion == EMPTY) return MOVE_END;
        i -= 2;
        if (i < 0) return MOVE_END;
    }
    if (text[i] >= '0' && text[i] <= '9') {
        if (!isRankDigit(text[i])) return MOVE_END;
        w.destRank = text[i] - '1';
        if (--i < 0) return MOVE_END;
    }
    if (!isFileLetter(text[i])) return MOVE_END;
    w.destFile = text[i] - 'a';
    if (i == 0) return matchPawnAdvance(b, w, count);
    --i;

    bool enPassant = false;
    if (text[i] == 'x' || text[i] == 'X') {
        if (w.destRank < 0) return MOVE_END;
        const Square to = makeSquare(w.destFile, w.destRank);
        if (squareIsEmpty(b, to)) {
            if (to != b.epSquare) return MOVE_END;
            enPassant = true;
        }
        if (--i < 0) return MOVE_END;
    }
    if (isRankDigit(text[i])) {
        if (i == 0) return MOVE_END;
        w.originRank = text[i] - '1';
        --i;
    }
    if (isFileLetter(text[i])) {
        w.originFile = text[i] - 'a';
        --i;
    }
    const int left = i + 1;
    if (left == 1 && w.destRank >= 0 && !enPassant) {
        w.piece = pieceFromLetter(text[0]);
        if (w.piece == EMPTY) return MOVE_END;
    } else if (left != 0) {
        return MOVE_END;
    }
    return matchUnique(w, count);
}

}  // namespace

char pieceToChar(PieceType t) {
    switch (t) {
    case PAWN: return 'P';
    case ROOK: return 'R';
    case KNIGHT: return 'N';
    case BISHOP: return 'B';
    case QUEEN: return 'Q';
    case KING: return 'K';
    default: output("Bad piece in pieceToChar()\n"); return ' ';
    }
}

char colorToChar(Color c) {
    switch (c) {
    case WHITE: return 'W';
    case BLACK: return 'B';
    default: output("Bad color in colorToChar()\n"); return ' ';
    }
}

void moveToText(Move m, char* text) {
    const int from = moveFrom(m), to = moveTo(m);
    // A drop onto no square is no drop: without this the letters would
    // spell a square off the board.
    if (from == DROP_MARK && to < 64) {
        text[0] = pieceToChar(movePiece(m));
        text[1] = '@';
        writeSquare(to, text + 2);
        text[4] = '\0';
        return;
    }
    if (from >= 64 || to >= 64) {
        text[0] = '\0';
        return;
    }
    writeSquare(from, text);
    writeSquare(to, text + 2);
    int end = 4;
    if (movePromotion(m) != EMPTY) text[end++] = pieceToChar(movePromotion(m));
    text[end] = '\0';
}

void giveMove(Move m) {
    char text[MOVE_TEXT_SIZE];
    moveToText(m, text);
    char line[64];
    if (text[0] != '\0') std::snprintf(line, sizeof line, "move %s\n", text);
    else
        std::snprintf(line, sizeof line, "Illegal move: %02X to %02X in giveMove()\n",
                      unsigned(moveFrom(m)), unsigned(moveTo(m)));
    output(line);
}

Move parseCoordinateMove(const Board& b, const char* text) {
    if (isQueenSideWord(b, text)) return queenSideCastling(b);
    if (isKingSideWord(b, text)) return kingSideCastling(b);

    const std::size_t n = std::strlen(text);
    if (n < 4 || !isFileLetter(text[2]) || !isRankDigit(text[3])) return MOVE_END;
    const Square to = makeSquare(text[2] - 'a', text[3] - '1');

    if (text[1] == '@') {
        const PieceType dropped = pieceFromLetter(text[0]);
        return dropped == EMPTY ? MOVE_END : encodeMove(DROP_MARK, to, dropped);
    }

    if (!isFileLetter(text[0]) || !isRankDigit(text[1])) return MOVE_END;
    const Square from = makeSquare(text[0] - 'a', text[1] - '1');
    PieceType promotion = EMPTY;
    if (n >= 5 && (isAsciiLetter(text[4]) || text[4] == '=')) {
        const char letter = text[4] != '=' ? text[4] : text[5];  // text[5] is at worst the NUL
        promotion = pieceFromLetter(letter);
        if (promotion == EMPTY) return MOVE_END;
    }
    return encodeMove(from, to, b.pieceOn[from], promotion);
}

Move parseMove(Board& b, const char* text) {
    const Move coordinate = parseCoordinateMove(b, text);
    if (isMove(coordinate)) return coordinate;
    return parseAlgebraic(b, text);
}

// Wider than the readers above on purpose: each test below admits every text
// one of them can accept, whatever the board, so that no move is ever taken
// for a word.
bool mayBeMoveText(const char* text) {
    // The castling words, and the king squares in any case (isQueenSideWord, isKingSideWord).
    for (const char* word : {"0-0", "o-o", "O-O"})
        if (beginsWith(text, word)) return true;
    for (const char* word : {"e1c1", "e1g1", "e8c8", "e8g8", "e1a1", "e1h1", "e8a8", "e8h8"})
        if (beginsWithAnyCase(text, word)) return true;
    // A coordinate move or a drop: only its first four characters are read.
    const std::size_t n = std::strlen(text);
    if (n >= 4 && isFileLetter(text[2]) && isRankDigit(text[3]) &&
        ((text[1] == '@' && pieceFromLetter(text[0]) != EMPTY) || (isFileLetter(text[0]) && isRankDigit(text[1]))))
        return true;
    // Algebraic text: at least two characters, a destination file, and
    // nothing that the reader would not consume.
    bool file = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (isFileLetter(c)) file = true;
        else if (!isRankDigit(c) && pieceFromLetter(c) == EMPTY && c != 'x' && c != 'X' && c != '=' && c != '+' && c != '#')
            return false;
    }
    return file && n >= 2;
}

}  // namespace vantrel
