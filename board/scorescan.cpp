/*
 * Finds the first position of the highest score in a range, eight scores at a time with AVX2 or
 * one by one. A flag set at start-up picks the path, and short ranges take the plain loop anyway.
 * Both paths settle ties on the lowest index, so their results agree.
 */
#include "board/scorescan.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTREL_SCAN_AVX2 1
#endif

namespace vantrel {

int firstHighestPlain(const int* scores, int from, int to) {
    int best = from;
    // The strict comparison keeps the earlier of equal scores: 3, 7, 7 gives from + 1.
    for (int i = from + 1; i < to; ++i)
        if (scores[i] > scores[best]) best = i;
    return best;
}

namespace {

// Below this many scores the plain loop is as quick.
constexpr int LANES_WORTH_IT = 16;

#ifdef VANTREL_SCAN_AVX2
__attribute__((target("avx2"))) int firstHighestAvx2(const int* scores, int from, int to) {
    const int n = to - from;
    if (n < LANES_WORTH_IT) return firstHighestPlain(scores, from, to);
    const int* s = scores + from;
    // The highest score first, then the first lane that holds it.
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    int i = 8;
    // Whole blocks only: with n = 19, i ends at 16 and the scalar loop below takes scores 16 to
    // 18.
    for (; i + 8 <= n; i += 8) high = _mm256_max_epi32(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
    alignas(32) int lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), high);
    int best = lanes[0];
    for (int k = 1; k < 8; ++k) best = lanes[k] > best ? lanes[k] : best;
    for (; i < n; ++i) best = s[i] > best ? s[i] : best;
    const __m256i wanted = _mm256_set1_epi32(best);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i equal = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j)), wanted);
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(equal));
        // One mask bit per lane, lowest lane first: the best score in lanes 1 and 3 gives mask 10,
        // whose lowest set bit is 1.
        if (mask != 0) return from + j + __builtin_ctz(unsigned(mask));
    }
    for (; j < n; ++j)
        if (s[j] == best) return from + j;
    return from;  // not reached: best is one of the scores
}
bool processorHasAvx2() { return __builtin_cpu_supports("avx2"); }
#endif

#ifdef VANTREL_SCAN_AVX2
const bool useAvx2 = processorHasAvx2();
#else
const bool useAvx2 = false;
#endif

}  // namespace

int firstHighestVectorised(const int* scores, int from, int to) {
#ifdef VANTREL_SCAN_AVX2
    // This check must come before the AVX2 code, which would fault with an illegal instruction on
    // a processor without it.
    if (useAvx2) return firstHighestAvx2(scores, from, to);
#endif
    return firstHighestPlain(scores, from, to);
}

int firstHighest(const int* scores, int from, int to) { return firstHighestVectorised(scores, from, to); }

}  // namespace vantrel
