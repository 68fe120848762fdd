// Names for the rows of parameterised tests, made from what a row holds, so
// that a failing row says which one it is.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace vantrel {

// "illegal move" gives IllegalMove_3 for row 3: letters and digits of the text
// in camel case (at most 40), then the row number, which keeps names apart.
inline std::string rowName(const std::string& text, std::size_t row) {
    std::string name;
    bool wordStart = true;
    for (unsigned char c : text) {
        if (!std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        if (name.size() < 40) name += wordStart ? char(std::toupper(c)) : char(c);
        wordStart = false;
    }
    return (name.empty() ? "Row" : name) + "_" + std::to_string(row);
}

// Line ends spelled out: "a\r\n" gives "aCRLF".
inline std::string spelledLineEnds(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\r' ? std::string(" CR") : c == '\n' ? std::string(" LF") : std::string(1, c);
    return out;
}

}  // namespace vantrel
