#include "board/scorescan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vantrel {
namespace {

// Both paths pick the first of equal highest scores, whatever the length and
// the start: scores drawn from a few values so that ties are the rule.
TEST(FirstHighest, VectorisedPathAgreesWithThePlainOne) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + int(random() % 300);
        const int values = 1 + int(random() % 6);
        std::vector<int> scores(static_cast<std::size_t>(n));
        for (int& s : scores) s = int(random() % unsigned(values)) * 1000 - 2000;
        const int from = int(random() % unsigned(n));
        const int plain = firstHighestPlain(scores.data(), from, n);
        ASSERT_EQ(firstHighestVectorised(scores.data(), from, n), plain) << "n " << n << " from " << from;
        for (int i = from; i < n; ++i) {
            ASSERT_LE(scores[std::size_t(i)], scores[std::size_t(plain)]);
            if (i < plain) {
                ASSERT_LT(scores[std::size_t(i)], scores[std::size_t(plain)]);
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
