#include "position/fen.h"

#include <cctype>
#include <cstring>

#include "board/attacks.h"
#include "board/tables.h"
#include "position/hashkeys.h"
#include "position/makeunmake.h"
#include "position/params.h"
#include "position/setup.h"

namespace vantrel {

namespace {

// The position is built here and copied over the caller's Board only when it
// passes every check, so a refused set-up leaves the game as it was.
Board candidate;

Color colorOfLetter(char c) { return std::isupper(static_cast<unsigned char>(c)) ? WHITE : BLACK; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits text into at most maxFields blank-separated fields; false when there are more.
bool splitFields(const char* text, const char* field[], std::size_t length[], int maxFields, int& count) {
    count = 0;
    const char* p = text;
    for (;;) {
        while (isBlank(*p)) ++p;
        if (*p == '\0') return true;
        if (count == maxFields) return false;
        field[count] = p;
        while (*p != '\0' && !isBlank(*p)) ++p;
        length[count] = std::size_t(p - field[count]);
        ++count;
    }
}

bool sameText(const char* field, std::size_t length, const char* word) {
    return std::strlen(word) == length && std::strncmp(field, word, length) == 0;
}

// The letters of one hand group; "-" stands for both hands empty.
const char* readHand(const char* p, const char* end, PositionSetup& s) {
    if (end - p == 1 && *p == '-') return nullptr;
    for (; p < end; ++p) {
        const PieceType t = pieceOfLetter(*p);
        if (t == EMPTY) return "malformed holdings";
        if (t == KING) return "king in hand";
        // Counted past the bound only up to one more, so nothing can overflow.
        int& n = s.holdings[colorOfLetter(*p)][t];
        if (n > MAX_HOLDING) continue;
        ++n;
    }
    return nullptr;
}

// Ranks 8 down to 1, files a to h within each; p points at the board field.
const char* readBoard(const char* p, const char* end, PositionSetup& s) {
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (p < end && *p != '/' && *p != '[') {
            if (*p >= '1' && *p <= '8') {
                file += *p - '0';
                ++p;
            } else {
                const PieceType t = pieceOfLetter(*p);
                if (t == EMPTY) return "malformed board";
                if (file > 7) return "rank too long";
                const Square sq = makeSquare(file, rank);
                s.piece[sq] = t;
                s.color[sq] = colorOfLetter(*p);
                ++p;
                if (p < end && *p == '~') {
                    if (t == PAWN || t == KING) return "promoted mark on a pawn or king";
                    s.promoted |= oneBit[sq];
                    ++p;
                }
                ++file;
            }
            if (file > 8) return "rank too long";
        }
        if (file != 8) return "rank too short";
        if (rank > 0) {
            if (p == end || *p != '/') return "fewer than eight ranks";
            ++p;
        }
    }
    // The hand follows as a ninth rank or in brackets, or not at all.
    if (p == end) return nullptr;
    if (*p == '/') return readHand(p + 1, end, s);
    if (*p == '[' && end[-1] == ']') return readHand(p + 1, end - 1, s);
    return "malformed holdings";
}

const char* readCastling(const char* p, std::size_t length, PositionSetup& s) {
    if (length == 1 && *p == '-') return nullptr;
    for (std::size_t i = 0; i < length; ++i) {
        switch (p[i]) {
        case 'K': case 'H': s.castleRights[WHITE][1] = 1; break;
        case 'Q': case 'A': s.castleRights[WHITE][0] = 1; break;
        case 'k': case 'h': s.castleRights[BLACK][1] = 1; break;
        case 'q': case 'a': s.castleRights[BLACK][0] = 1; break;
        default: return "malformed castling rights";
        }
    }
    return nullptr;
}

bool isCount(const char* p, std::size_t length) {
    if (length == 0 || length > 6) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
    return true;
}

bool holds(const PositionSetup& s, Square sq, Color c, PieceType t) {
    return s.piece[sq] == t && s.color[sq] == c;
}

const char* checkPlacement(const PositionSetup& s) {
    int kings[2] = {0, 0};
    for (Square sq = 0; sq < 64; ++sq) {
        if (s.piece[sq] == KING) ++kings[s.color[sq]];
        if (s.piece[sq] == PAWN && (rankOf(sq) == 0 || rankOf(sq) == 7)) return "pawn on the first or last rank";
    }
    if (kings[WHITE] != 1 || kings[BLACK] != 1) return "not one king of each colour";
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t)
            if (s.holdings[c][t] > MAX_HOLDING) return "more than 16 pieces of a kind in hand";
    for (Color c : {WHITE, BLACK}) {
        const Square home = c == WHITE ? 32 : 39;
        const Square corner[2] = {Square(c == WHITE ? 0 : 7), Square(c == WHITE ? 56 : 63)};
        for (int side : {0, 1})
            if (s.castleRights[c][side] && !(holds(s, home, c, KING) && holds(s, corner[side], c, ROOK)))
                return "castling right without king and rook at home";
    }
    if (s.epSquare != NO_EP) {
        // The square a pawn of the side not to move just passed: empty, with
        // its start square empty and the pawn one step beyond it.
        const Color mover = otherColor(s.sideToMove);
        const int forward = mover == WHITE ? 1 : -1;
        const int passedRank = mover == WHITE ? 2 : 5;
        const Square e = Square(s.epSquare);
        if (rankOf(e) != passedRank || s.piece[e] != EMPTY || s.piece[e - forward] != EMPTY ||
            !holds(s, e + forward, mover, PAWN))
            return "en-passant square that no pawn just passed";
    }
    return nullptr;
}

// Under crazyhouse rules a piece of a kind stays of its kind through every
// capture and drop (a promoted piece is a pawn in hand), so no hand can ever
// hold more of a kind than the whole position has.
bool handCouldOverflow(const PositionSetup& s) {
    int kind[7] = {};
    for (Square sq = 0; sq < 64; ++sq)
        if (s.piece[sq] != EMPTY) ++kind[(s.promoted & oneBit[sq]) ? PAWN : s.piece[sq]];
    for (PieceType t = PAWN; t <= QUEEN; ++t)
        if (kind[t] + s.holdings[WHITE][t] + s.holdings[BLACK][t] > MAX_HOLDING) return true;
    return false;
}

// The running material a game would carry into this position. Under
// bughouse rules every piece on the board and in hand counts. Under
// crazyhouse rules material moves only with captures and promotions, each
// capture shifting the balance by the captured piece alone although the
// piece also changes hands: so half the balance of board and hands, with
// the promotions' gain counted in full.
int materialOf(const Board& b, const PositionSetup& s) {
    const auto& value = evalParams.pieceValues;
    int owned = 0, promotions = 0;
    for (Square sq = 0; sq < 64; ++sq) {
        if (s.piece[sq] == EMPTY) continue;
        const int sign = s.color[sq] == WHITE ? 1 : -1;
        owned += sign * value[s.piece[sq]];
        if (s.promoted & oneBit[sq]) promotions += sign * (value[s.piece[sq]] - value[PAWN]);
    }
    for (PieceType t = PAWN; t <= QUEEN; ++t) owned += (s.holdings[WHITE][t] - s.holdings[BLACK][t]) * value[t];
    return usesCrazyhouseRules(b) ? (owned + promotions) / 2 : owned;
}

}  // namespace

PieceType pieceOfLetter(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'p': return PAWN;
    case 'r': return ROOK;
    case 'n': return KNIGHT;
    case 'b': return BISHOP;
    case 'q': return QUEEN;
    case 'k': return KING;
    default: return EMPTY;
    }
}

const char* readFen(const char* text, PositionSetup& setup) {
    PositionSetup s;
    const char* field[6];
    std::size_t length[6];
    int count = 0;
    if (!splitFields(text, field, length, 6, count) || count < 4) return "malformed position";

    if (const char* error = readBoard(field[0], field[0] + length[0], s)) return error;
    if (sameText(field[1], length[1], "w")) s.sideToMove = WHITE;
    else if (sameText(field[1], length[1], "b")) s.sideToMove = BLACK;
    else return "malformed side to move";
    if (const char* error = readCastling(field[2], length[2], s)) return error;
    if (!sameText(field[3], length[3], "-")) {
        const char* e = field[3];
        if (length[3] != 2 || e[0] < 'a' || e[0] > 'h' || e[1] < '1' || e[1] > '8')
            return "malformed en-passant square";
        s.epSquare = makeSquare(e[0] - 'a', e[1] - '1');
    }
    for (int i = 4; i < count; ++i)
        if (!isCount(field[i], length[i])) return "malformed move counters";
    setup = s;
    return nullptr;
}

PositionSetup setupOf(const Board& b) {
    PositionSetup s;
    for (Square sq = 0; sq < 64; ++sq) {
        s.piece[sq] = PieceType(b.pieceOn[sq]);
        s.color[sq] = (b.occupied[BLACK] & oneBit[sq]) ? BLACK : WHITE;
    }
    s.promoted = b.promoted;
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) s.holdings[c][t] = b.holdings[c][t];
    s.sideToMove = Color(b.sideToMove);
    std::memcpy(s.castleRights, b.castleRights, sizeof s.castleRights);
    s.epSquare = b.epSquare;
    return s;
}

std::string fenOf(const PositionSetup& s) {
    static const char LETTERS[] = " PRNBQK";
    auto letter = [](PieceType t, Color c) {
        return c == WHITE ? LETTERS[t] : char(std::tolower(static_cast<unsigned char>(LETTERS[t])));
    };
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square sq = makeSquare(file, rank);
            if (s.piece[sq] == EMPTY) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += letter(s.piece[sq], s.color[sq]);
            if (s.promoted & oneBit[sq]) fen += '~';
        }
        if (empty) fen += char('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += '[';
    for (Color c : {WHITE, BLACK})
        for (PieceType t = QUEEN; t >= PAWN; --t) fen.append(std::size_t(s.holdings[c][t]), letter(t, c));
    fen += s.sideToMove == WHITE ? "] w " : "] b ";
    const std::size_t castling = fen.size();
    if (s.castleRights[WHITE][1]) fen += 'K';
    if (s.castleRights[WHITE][0]) fen += 'Q';
    if (s.castleRights[BLACK][1]) fen += 'k';
    if (s.castleRights[BLACK][0]) fen += 'q';
    if (fen.size() == castling) fen += '-';
    if (s.epSquare == NO_EP) fen += " -";
    else fen += std::string(" ") + char('a' + fileOf(s.epSquare)) + char('1' + rankOf(s.epSquare));
    return fen + " 0 1";
}

void castlingFromPlacement(PositionSetup& s) {
    for (Color c : {WHITE, BLACK}) {
        const Square home = c == WHITE ? 32 : 39;
        s.castleRights[c][0] = holds(s, home, c, KING) && holds(s, c == WHITE ? 0 : 7, c, ROOK);
        s.castleRights[c][1] = holds(s, home, c, KING) && holds(s, c == WHITE ? 56 : 63, c, ROOK);
    }
}

const char* setPosition(Board& b, const PositionSetup& s) {
    if (const char* error = checkPlacement(s)) return error;
    if (usesCrazyhouseRules(b) && handCouldOverflow(s)) return "more than 16 pieces of a kind in the game";

    Board& n = candidate;
    copyBoard(b, n);
    std::memset(n.pieceOn, 0, sizeof n.pieceOn);
    n.occupied[WHITE] = n.occupied[BLACK] = 0;
    n.occupiedR90 = n.occupiedA1H8 = n.occupiedA8H1 = 0;
    for (auto& bits : n.pieceBits) bits = 0;
    n.placement = 0;
    for (Square sq = 0; sq < 64; ++sq) {
        const PieceType t = s.piece[sq];
        if (t == EMPTY) continue;
        const Color c = s.color[sq];
        n.pieceOn[sq] = t;
        setSquareBits(n, c, t, sq);
        if (t == KING) n.kingSquare[c] = sq;
        n.placement += c == WHITE ? placementTable[WHITE][t][sq] : -placementTable[BLACK][t][sq];
    }
    std::memset(n.holdings, 0, sizeof n.holdings);
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) n.holdings[c][t] = s.holdings[c][t];
    n.sideToMove = s.sideToMove;
    std::memcpy(n.castleRights, s.castleRights, sizeof n.castleRights);
    n.epSquare = s.epSquare;
    // Bughouse boards do not follow promoted pieces: a capture sends the piece itself away.
    n.promoted = usesCrazyhouseRules(n) ? s.promoted : 0;
    n.ply = 1;
    computeAttackCounts(n, n.attackCount);
    if (inCheck(n, otherColor(n.sideToMove))) return "side not to move is in check";
    n.material = materialOf(n, s);
    n.hashKey = keyFromScratch(n);
    copyBoard(n, b);
    return nullptr;
}

}  // namespace vantrel
