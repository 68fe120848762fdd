#include "position/eval.h"

#include <algorithm>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/attacks.h"
#include "board/tables.h"
#include "position/legal.h"
#include "position/makeunmake.h"
#include "position/params.h"

namespace vantrel {

namespace {

// Files c to g: squares c1 .. g8.
constexpr Square CONTROL_FIRST = 16, CONTROL_LAST = 55;

// White's view without the bughouse term, the part the breakdown can show.
struct EvalTerms {
    int material, placement, control, whiteKing, blackKing;
};

EvalTerms evalTerms(const Board& b) {
    return {b.material, b.placement, boardControl(b),
            -kingDanger(b, WHITE) * holdingsPressure(b, BLACK),
            kingDanger(b, BLACK) * holdingsPressure(b, WHITE)};
}

}  // namespace

#if defined(__SSE2__)

namespace {

__m128i countsOfFile(const Board& b, Color c, int file) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.attackCount[c] + 8 * file));
}

int sumOfLanes(__m128i v) {
    __m128i sums = _mm_madd_epi16(v, _mm_set1_epi16(1));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sums);
}

}  // namespace

// Files c to g are five whole files of the counts: five lanes of eight.
int boardControl(const Board& b) {
    __m128i balance = _mm_setzero_si128();
    for (int file = CONTROL_FIRST / 8; file <= CONTROL_LAST / 8; ++file)
        balance = _mm_add_epi16(balance, _mm_sub_epi16(countsOfFile(b, WHITE, file), countsOfFile(b, BLACK, file)));
    return evalParams.bcfactor * sumOfLanes(balance);
}

// Two files of counts at a time: the counts, never above the number of
// pieces, fit in byte lanes. Only the running total, which feeds on itself,
// goes square by square, and only over the squares that add to it.
int kingDanger(const Board& b, Color king) {
    const Color other = otherColor(king);
    const Square k = b.kingSquare[king];
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), minusOne = _mm_set1_epi8(-1);
    // Indexed by square, with room for the file past h that a pair may reach.
    alignas(16) std::int8_t shares[80];
    Bitboard sharing = 0;
    __m128i defence = zero;
    const int first = kingZoneFirstFile(k), last = fileOf(k) < 7 ? fileOf(k) + 1 : 7;
    for (int pair = 0; first + 2 * pair <= last; ++pair) {
        const int file = first + 2 * pair, next = file < 7 ? file + 1 : 7;  // past h: masked out below
        const __m128i inZone = _mm_load_si128(reinterpret_cast<const __m128i*>(kingZoneLanes[k][king] + 16 * pair));
        const __m128i worse = _mm_load_si128(reinterpret_cast<const __m128i*>(worseKingLanes[king][k] + 16 * pair));
        const auto counts = [&](Color c) {
            return _mm_packs_epi16(countsOfFile(b, c, file), countsOfFile(b, c, next));
        };
        const auto pieces = [&](int f, int half) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.pieceOn + 8 * f + 4 * half));
        };
        const __m128i isEmpty = _mm_cmpeq_epi8(
            _mm_packs_epi16(_mm_packs_epi32(pieces(file, 0), pieces(file, 1)), _mm_packs_epi32(pieces(next, 0), pieces(next, 1))),
            zero);
        const __m128i mine = counts(king), theirs = counts(other);
        const __m128i d = _mm_sub_epi8(theirs, mine);
        const __m128i covered = _mm_cmpgt_epi8(d, minusOne);
        const __m128i coveredShare = _mm_sub_epi8(_mm_add_epi8(d, one), isEmpty);
        const __m128i weakened = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(d, minusOne), isEmpty), worse);
        const __m128i share = _mm_and_si128(
            inZone, _mm_or_si128(_mm_and_si128(covered, coveredShare), _mm_andnot_si128(covered, weakened)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(shares + 8 * file), share);
        sharing |= Bitboard(unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(share, zero)))) << (8 * file);
        const __m128i defended = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(theirs, zero), _mm_cmpgt_epi8(mine, one)),
                                               _mm_and_si128(isEmpty, inZone));
        defence = _mm_add_epi64(defence, _mm_sad_epu8(_mm_and_si128(mine, defended), zero));
    }
    // The total never goes below 0, so the quarter is a shift.
    unsigned total = 0;
    for (Bitboard s = sharing; s;) total += (total >> 2) + unsigned(shares[popLowest(s)]);
    const int exposed = int(total) - _mm_cvtsi128_si32(_mm_add_epi64(defence, _mm_unpackhi_epi64(defence, defence)));
    return exposed > 0 ? evalParams.nkfactor * exposed : 0;
}

#else

int boardControl(const Board& b) { return boardControlBySquares(b); }
int kingDanger(const Board& b, Color king) { return kingDangerBySquares(b, king); }

#endif

int boardControlBySquares(const Board& b) {
    int balance = 0;
    for (Square s = CONTROL_FIRST; s <= CONTROL_LAST; ++s)
        balance += b.attackCount[WHITE][s] - b.attackCount[BLACK][s];
    return evalParams.bcfactor * balance;
}

int holdingsPressure(const Board& b, Color holder) {
    int value = 0;
    // A king never goes into a hand, so its entry adds nothing.
    for (PieceType t = PAWN; t <= QUEEN; ++t) value += b.holdings[holder][t] * evalParams.pieceValues[t];
    return std::min(12, value / 80 + 2);
}

int kingDangerBySquares(const Board& b, Color king) {
    const Color other = otherColor(king);
    const Square k = b.kingSquare[king];
    const int kingPlace = placementTable[king][KING][k];
    int total = 0, defence = 0;
    // The running total feeds on itself (total / 4 per square), so an
    // exposed zone costs more than the sum of its squares, and the squares
    // must come in ascending order.
    for (Bitboard zone = kingZone[k][king]; zone;) {
        const Square s = popLowest(zone);
        const int mine = b.attackCount[king][s], theirs = b.attackCount[other][s];
        const int d = theirs - mine;
        const bool empty = b.pieceOn[s] == EMPTY;
        if (d >= 0) total += total / 4 + d + (empty ? 2 : 1);
        // A square defended once more than attacked is still a weakness when
        // the king would stand clearly worse there.
        else if (d == -1 && empty && placementTable[king][KING][s] + 10 < kingPlace) total += total / 4 + 1;
        // Squares only our side covers, more than once, cannot take a drop.
        if (theirs == 0 && mine > 1 && empty) defence += mine;
    }
    return total > defence ? evalParams.nkfactor * (total - defence) : 0;
}

int bughouseHoldingsBonus(const Board& b, PartnerFeed feed) {
    // A sitting or released partner changes what will arrive, so the lack of
    // a kind in hand says nothing then.
    if (usesCrazyhouseRules(b) || feed == PartnerFeed::Changed) return 0;
    int bonus = 0;
    for (PieceType t : {ROOK, KNIGHT, PAWN}) {
        if (b.holdings[BLACK][t] == 0) bonus += evalParams.pieceValues[t];
        if (b.holdings[WHITE][t] == 0) bonus -= evalParams.pieceValues[t];
    }
    return bonus;
}

int eval(const Board& b, PartnerFeed feed) {
    const EvalTerms t = evalTerms(b);
    const int white =
        t.control + t.material + t.placement + t.whiteKing + t.blackKing + bughouseHoldingsBonus(b, feed);
    return b.sideToMove == WHITE ? white : -white;
}

void evalBreakdown(Board& b, char* text, std::size_t size) {
    if (size == 0) return;
    if (isCheckmate(b)) {
        std::snprintf(text, size, "#");
        return;
    }
    EvalTerms t = evalTerms(b);
    if (b.engineColor == BLACK) t = {-t.material, -t.placement, -t.control, -t.whiteKing, -t.blackKing};
    std::snprintf(text, size, "(M: %+i D: %+i C: %+i KW: %+i KB: %+i )", t.material, t.placement, t.control,
                  t.whiteKing, t.blackKing);
}

}  // namespace vantrel
