// Move words as short texts ("e2e4", "b7a8q", "N@f3"), so that tests can state
// generated lists readably and a failing comparison shows squares, not hex.
#pragma once

#include <string>
#include <vector>

#include "board/types.h"

namespace vantrel {

inline std::string squareText(int s) {
    if (s < 0 || s > 63) return "??";
    return {char('a' + fileOf(s)), char('1' + rankOf(s))};
}

// "e4" -> 35
constexpr int squareAt(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

inline std::string moveText(Move m) {
    static const char pieceLetters[] = " PRNBQK";
    if (!isMove(m)) return "end";
    if (isDrop(m)) return std::string(1, pieceLetters[movePiece(m)]) + "@" + squareText(moveTo(m));
    std::string text = squareText(moveFrom(m)) + squareText(moveTo(m));
    if (movePromotion(m)) text += char(pieceLetters[movePromotion(m)] - 'A' + 'a');
    return text;
}

// A generator's list, read up to its end mark.
inline std::vector<std::string> listText(const Move* list) {
    std::vector<std::string> out;
    for (; isMove(*list); ++list) out.push_back(moveText(*list));
    return out;
}

inline std::vector<std::string> listText(const Move* list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(moveText(list[i]));
    return out;
}

}  // namespace vantrel
