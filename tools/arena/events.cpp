/*
 * Writes events as JSON lines to a file or an inherited descriptor, and turns text and boards into
 * the forms those lines carry. open comes first; until it succeeds, write does nothing, so callers
 * need no check of their own. Callers build the fields text themselves, with strings passed
 * through jsonText and positions through boardFen, and write adds the type and the braces.
 */
#include "tools/arena/events.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::arena {

EventStream::~EventStream() {
    if (file) std::fclose(file);
}

bool EventStream::open(const std::string& path, std::string& error) {
    const std::string fdPrefix = "/dev/fd/";
    if (path.rfind(fdPrefix, 0) == 0) {
        char* end = nullptr;
        const long fd = std::strtol(path.c_str() + fdPrefix.size(), &end, 10);
        // Descriptors 0 to 2 are the standard streams and are refused; F_GETFD fails on a number
        // that is not open.
        if (*end != '\0' || fd < 3 || fd > 1000 || fcntl(int(fd), F_GETFD) < 0)
            return error = path + " is not an open descriptor", false;
        // The engines, started later, must not hold the reader's pipe open.
        fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        file = fdopen(int(fd), "w");
    } else {
        file = std::fopen(path.c_str(), "we");
    }
    if (!file) return error = "cannot write " + path + ": " + std::strerror(errno), false;
    return true;
}

void EventStream::write(const std::string& type, const std::string& fields) {
    if (!file) return;
    std::fprintf(file, "{\"type\":%s%s%s}\n", jsonText(type).c_str(), fields.empty() ? "" : ",", fields.c_str());
    // Flushed per event; otherwise a reader would wait for moves until the buffer fills.
    std::fflush(file);
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte is negative and would pass for a control character;
        // as unsigned it is 0x80 or more and is copied unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string boardFen(const Board& b, Bitboard promotedMarks) {
    static const char LETTERS[] = " prnbqk";
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square s = makeSquare(file, rank);
            const int piece = b.pieceOn[s];
            if (piece == EMPTY) {
                ++empty;
                continue;
            }
            // A run of empty squares is written before the piece that ends it: three empty squares
            // and a white knight give "3N".
            if (empty) fen += char('0' + empty), empty = 0;
            const bool white = b.occupied[WHITE] >> s & 1;
            fen += white ? char(LETTERS[piece] - 'a' + 'A') : LETTERS[piece];
            if (promotedMarks >> s & 1) fen += '~';
        }
        if (empty) fen += char('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += '[';
    for (Color c : {WHITE, BLACK})
        for (PieceType t : {QUEEN, ROOK, BISHOP, KNIGHT, PAWN})
            fen.append(std::size_t(std::max(0, b.holdings[c][t])), c == WHITE ? char(LETTERS[t] - 'a' + 'A') : LETTERS[t]);
    fen += b.sideToMove == WHITE ? "] w " : "] b ";
    std::string castling;
    if (b.castleRights[WHITE][1]) castling += 'K';
    if (b.castleRights[WHITE][0]) castling += 'Q';
    if (b.castleRights[BLACK][1]) castling += 'k';
    if (b.castleRights[BLACK][0]) castling += 'q';
    fen += castling.empty() ? "-" : castling;
    fen += ' ';
    if (b.epSquare >= 0 && b.epSquare < 64) {
        fen += char('a' + fileOf(b.epSquare));
        fen += char('1' + rankOf(b.epSquare));
    } else {
        fen += '-';
    }
    // The half-move clock is written as 0. Plies 1 and 2 give move 1, ply 3 gives move 2.
    fen += " 0 " + std::to_string((b.ply - 1) / 2 + 1);
    return fen;
}

}  // namespace vantrel::arena
