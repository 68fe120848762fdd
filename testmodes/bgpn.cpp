#include "testmodes/bgpn.h"

#include <cstring>

namespace vantrel {

namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Appends within the buffer; what does not fit is dropped, so a long token
// never writes past its buffer while the file is still read to its end.
struct TokenWriter {
    char* text;
    int length = 0;
    void add(int c) {
        if (length < BGPN_TOKEN_SIZE - 1) text[length++] = char(c);
        text[length] = '\0';
    }
};

int skipBlanks(std::FILE* file) {
    int c = std::getc(file);
    while (c != EOF && isBlank(c)) c = std::getc(file);
    return c;
}

// One whitespace-separated word after any blanks; returns its last
// character, or EOF when the file ended before the word began.
int readWord(std::FILE* file, TokenWriter& out) {
    int c = skipBlanks(file);
    if (c == EOF) return EOF;
    int last = c;
    while (c != EOF && !isBlank(c)) {
        out.add(c);
        last = c;
        c = std::getc(file);
    }
    return last;
}

bool isResult(const char* token) {
    return std::strcmp(token, "1-0") == 0 || std::strcmp(token, "0-1") == 0 ||
           std::strcmp(token, "1/2-1/2") == 0;
}

bool isDigitIn(int c, int base) {
    if (base == 16) return (c >= '0' && c <= '9') || (upper(c) >= 'A' && upper(c) <= 'F');
    return c >= '0' && c < '0' + base;
}

// The character a "%i%c" scan would store: an optional sign, an integer in
// the C prefixes (0x hexadecimal, 0 octal), then the next character. The
// value itself is never needed, so no number can overflow here.
bool characterAfterInteger(const char* token, char& after) {
    const char* p = token;
    if (*p == '+' || *p == '-') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;  // the C library takes the prefix even without hex digits after it
        while (isDigitIn(static_cast<unsigned char>(*p), 16)) ++p;
    } else if (*p == '0') {
        while (isDigitIn(static_cast<unsigned char>(*p), 8)) ++p;
    } else {
        if (!isDigitIn(static_cast<unsigned char>(*p), 10)) return false;
        while (isDigitIn(static_cast<unsigned char>(*p), 10)) ++p;
    }
    if (*p == '\0') return false;
    after = *p;
    return true;
}

}  // namespace

void readBgpnToken(std::FILE* file, char* token) {
    TokenWriter out{token};
    token[0] = '\0';
    const int ch = skipBlanks(file);
    if (ch == EOF) return;
    out.add(ch);
    if (ch != '[' && ch != '{') {
        // A lone character such as "*" takes the next word with it.
        readWord(file, out);
        return;
    }
    const int closing = ch == '[' ? ']' : '}';
    for (;;) {
        const int last = readWord(file, out);
        if (last == EOF) {
            std::fprintf(stderr, "Error parsing BGPN file, unterminated %c\n", ch);
            token[0] = '\0';
            return;
        }
        out.add(' ');
        if (last == closing) return;
    }
}

int readBgpnMove(std::FILE* file, char letter, char* token) {
    // A token without a character after its number keeps the verdict of the
    // last one that had one; before any, nothing matches.
    bool seenLetter = false;
    char boardLetter = 0;
    for (;;) {
        readBgpnToken(file, token);
        if (isResult(token)) {
            std::strcpy(token, "OVER");
            return 0;
        }
        if (std::feof(file) || token[0] == '\0') {
            std::strcpy(token, "OVER");
            return -1;
        }
        if (token[0] == '[' || token[0] == '{') continue;
        char after = 0;
        if (characterAfterInteger(token, after)) {
            seenLetter = true;
            boardLetter = after;
        }
        if (seenLetter && upper(static_cast<unsigned char>(boardLetter)) ==
                              upper(static_cast<unsigned char>(letter))) {
            readBgpnToken(file, token);
            return 0;
        }
    }
}

}  // namespace vantrel
