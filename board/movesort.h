// The one sort of scored move lists: captures by exchange value and root
// moves by score. Equal scores keep their order, which is part of the
// behaviour, so it is a bubble sort of neighbours with strict comparison.
#pragma once

#include <utility>

#include "board/types.h"

namespace vantrel {

inline void sortByScoreDescending(Move* moves, int* scores, int n) {
    bool swapped = n >= 2;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < n; ++i)
            if (scores[i + 1] > scores[i]) {
                std::swap(scores[i], scores[i + 1]);
                std::swap(moves[i], moves[i + 1]);
                swapped = true;
            }
    }
}

}  // namespace vantrel
