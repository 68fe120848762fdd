// The one sort of scored move lists: captures by exchange value and root
// moves by score. Equal scores keep their order, which is part of the
// behaviour, so the sort is stable; every stable sort gives the same order,
// and insertion moves each entry only past the ones that score less.
#pragma once

#include "board/types.h"

namespace vantrel {

inline void sortByScoreDescending(Move* moves, int* scores, int n) {
    for (int i = 1; i < n; ++i) {
        const int score = scores[i];
        const Move move = moves[i];
        int j = i;
        for (; j > 0 && scores[j - 1] < score; --j) {
            scores[j] = scores[j - 1];
            moves[j] = moves[j - 1];
        }
        scores[j] = score;
        moves[j] = move;
    }
}

}  // namespace vantrel
