#include "position/makeunmake.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/attacks.h"
#include "position/hashkeys.h"
#include "position/params.h"

namespace vantrel {

// ---- Attack counts of one piece ----

namespace {

// lanes[byte]: eight 16-bit lanes holding the byte's bits, lowest first.
struct ByteLanes {
    alignas(16) std::int16_t lanes[256][8];
    constexpr ByteLanes() : lanes() {
        for (int v = 0; v < 256; ++v)
            for (int i = 0; i < 8; ++i) lanes[v][i] = std::int16_t((v >> i) & 1);
    }
};
constexpr ByteLanes BYTE_LANES;

// counts += plus1 + plus2 - minus1 - minus2, square by square. A file of
// eight counts at a time, the same work whatever the sets, so that no branch
// depends on how many squares they hold.
[[gnu::always_inline]] inline void recount(std::int16_t* counts, Bitboard plus1, Bitboard plus2, Bitboard minus1,
                                           Bitboard minus2) {
    if ((plus1 | plus2 | minus1 | minus2) == 0) return;
#if defined(__SSE2__)
    const auto lanes = [](Bitboard set, int file) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(BYTE_LANES.lanes[(set >> (8 * file)) & 0xFF]));
    };
    for (int file = 0; file < 8; ++file) {
        __m128i* row = reinterpret_cast<__m128i*>(counts + 8 * file);
        const __m128i up = _mm_add_epi16(lanes(plus1, file), lanes(plus2, file));
        const __m128i down = _mm_add_epi16(lanes(minus1, file), lanes(minus2, file));
        _mm_storeu_si128(row, _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(row), up), down));
    }
#else
    for (Bitboard x = plus1; x;) ++counts[popLowest(x)];
    for (Bitboard x = plus2; x;) ++counts[popLowest(x)];
    for (Bitboard x = minus1; x;) --counts[popLowest(x)];
    for (Bitboard x = minus2; x;) --counts[popLowest(x)];
#endif
}

template <int DELTA>
[[gnu::always_inline]] inline void countSquares(std::int16_t* counts, Bitboard set) {
    if constexpr (DELTA > 0) recount(counts, set, 0, 0, 0);
    else recount(counts, 0, 0, set, 0);
}

template <int DELTA>
[[gnu::always_inline]] inline Bitboard countPieceAttacks(Board& b, Color c, PieceType t, Square s) {
    const Bitboard attacked = attacksOf(b, c, t, s);
    countSquares<DELTA>(b.attackCount[c], attacked);
    return attacked;
}

}  // namespace

Bitboard addPieceAttacks(Board& b, Color c, PieceType t, Square s) { return countPieceAttacks<+1>(b, c, t, s); }
Bitboard removePieceAttacks(Board& b, Color c, PieceType t, Square s) { return countPieceAttacks<-1>(b, c, t, s); }

// ---- Placing and lifting pieces ----

namespace {

void addValue(Board& b, Color c, PieceType t, Square s) {
    if (c == WHITE) {
        b.material += evalParams.pieceValues[t];
        b.placement += placementTable[WHITE][t][s];
    } else {
        b.material -= evalParams.pieceValues[t];
        b.placement -= placementTable[BLACK][t][s];
    }
}

void subtractValue(Board& b, Color c, PieceType t, Square s) {
    if (c == WHITE) {
        b.material -= evalParams.pieceValues[t];
        b.placement -= placementTable[WHITE][t][s];
    } else {
        b.material += evalParams.pieceValues[t];
        b.placement += placementTable[BLACK][t][s];
    }
}

// The squares past the empty square s that each colour's sliders reach
// through it. With s empty, a slider's ray beyond s is what s itself sees
// along the same line, so s's four lines, looked up once, serve every slider
// of both colours.
[[gnu::always_inline]] inline void gatherRays(const Board& b, Square s, Bitboard rays[2]) {
    const Bitboard straight = fileLine(b, s) | rankLine(b, s);
    const Bitboard diagonal = diagLineA1H8(b, s) | diagLineA8H1(b, s);
    const Bitboard view = straight | diagonal;
    for (Bitboard seeing = (straight & (b.pieceBits[ROOK] | b.pieceBits[QUEEN])) |
                           (diagonal & (b.pieceBits[BISHOP] | b.pieceBits[QUEEN]));
         seeing;) {
        const Square g = popLowest(seeing);
        rays[(b.occupied[BLACK] >> g) & 1] |= view & beyond[g][s];
    }
}

// Whether any piece attacks s: if none does, no slider sees it.
inline bool seenByAny(const Board& b, Square s) { return (b.attackCount[WHITE][s] | b.attackCount[BLACK][s]) != 0; }

// Sliders that ran through the empty square s now stop at it (delta -1) or
// run past it again (+1).
void adjustRaysThrough(Board& b, Square s, int delta) {
    if (!seenByAny(b, s)) return;
    Bitboard rays[2] = {0, 0};
    gatherRays(b, s, rays);
    for (Color k : {WHITE, BLACK}) {
        if (delta > 0) countSquares<+1>(b.attackCount[k], rays[k]);
        else countSquares<-1>(b.attackCount[k], rays[k]);
    }
}

// The primitives with their two switches fixed at compile time: make keeps
// the key and the attack counts as it goes, unmake restores both whole from
// the undo record.
template <bool HASH, bool ATT>
[[gnu::always_inline]] inline Bitboard put(Board& b, Color c, PieceType t, Square s) {
    b.pieceOn[s] = t;
    addValue(b, c, t, s);
    Bitboard attacked = 0;
    if constexpr (ATT) {
        // Both steps see s still empty, so the rays that the new piece cuts are found.
        attacked = countPieceAttacks<+1>(b, c, t, s);
        adjustRaysThrough(b, s, -1);
    }
    setSquareBits(b, c, t, s);
    if constexpr (HASH) togglePieceKey(b, c, t, s);
    return attacked;
}

template <bool HASH, bool ATT>
[[gnu::always_inline]] inline Bitboard lift(Board& b, Color c, PieceType t, Square s) {
    b.pieceOn[s] = 0;
    subtractValue(b, c, t, s);
    clearSquareBits(b, c, t, s);
    Bitboard attacked = 0;
    if constexpr (ATT) {
        attacked = countPieceAttacks<-1>(b, c, t, s);
        adjustRaysThrough(b, s, +1);
    }
    if constexpr (HASH) togglePieceKey(b, c, t, s);
    return attacked;
}

template <bool HASH, bool ATT>
[[gnu::always_inline]] inline Bitboard replace(Board& b, Color rc, PieceType rt, Color nc, PieceType nt, Square s) {
    b.pieceOn[s] = nt;
    subtractValue(b, rc, rt, s);
    addValue(b, nc, nt, s);
    Bitboard attacked = 0;
    // s stays occupied throughout, so no ray through it changes.
    clearSquareBits(b, rc, rt, s);
    if constexpr (ATT) attacked |= countPieceAttacks<-1>(b, rc, rt, s);
    setSquareBits(b, nc, nt, s);
    if constexpr (ATT) attacked |= countPieceAttacks<+1>(b, nc, nt, s);
    if constexpr (HASH) {
        togglePieceKey(b, rc, rt, s);
        togglePieceKey(b, nc, nt, s);
    }
    return attacked;
}

// A piece moving keeps the material as it is; only its placement value
// changes. Otherwise the same steps as lifting it and putting it down.
template <bool HASH, bool ATT>
[[gnu::always_inline]] inline void shift(Board& b, Color c, PieceType t, Square from, Square to) {
    b.pieceOn[from] = 0;
    b.pieceOn[to] = t;
    const int gain = placementTable[c][t][to] - placementTable[c][t][from];
    b.placement += c == WHITE ? gain : -gain;
    clearSquareBits(b, c, t, from);
    if constexpr (ATT) {
        // The counts change by what the piece attacks from each square and by
        // the rays through the two squares, all seen on the board without the
        // piece; they are found first and counted in one pass per colour.
        const Bitboard leaving = attacksOf(b, c, t, from), arriving = attacksOf(b, c, t, to);
        Bitboard opened[2] = {0, 0}, closed[2] = {0, 0};
        if (seenByAny(b, from)) gatherRays(b, from, opened);
        // What sees the arrival square now: what saw it before, or a slider
        // whose view runs through the square just left.
        if (seenByAny(b, to) || ((opened[WHITE] | opened[BLACK]) & oneBit[to])) gatherRays(b, to, closed);
        recount(b.attackCount[c], arriving, opened[c], leaving, closed[c]);
        recount(b.attackCount[otherColor(c)], opened[otherColor(c)], 0, closed[otherColor(c)], 0);
        b.newAttacks[b.ply + 1] = arriving & ~leaving;
    }
    setSquareBits(b, c, t, to);
    if constexpr (HASH) {
        togglePieceKey(b, c, t, from);
        togglePieceKey(b, c, t, to);
    }
}

// A capture: the piece leaves its square (rays through it open) and takes
// the place of the captured one (no ray through that square changes).
[[gnu::always_inline]] inline void captureWithCounts(Board& b, Color c, PieceType t, Square from, PieceType victim,
                                                     Square to) {
    const Color o = otherColor(c);
    lift<true, false>(b, c, t, from);
    const Bitboard leaving = attacksOf(b, c, t, from);
    Bitboard opened[2] = {0, 0};
    if (seenByAny(b, from)) gatherRays(b, from, opened);
    replace<true, false>(b, o, victim, c, t, to);
    const Bitboard lost = attacksOf(b, o, victim, to), arriving = attacksOf(b, c, t, to);
    recount(b.attackCount[c], arriving, opened[c], leaving, 0);
    recount(b.attackCount[o], opened[o], 0, lost, 0);
    b.newAttacks[b.ply + 1] = (lost | arriving) & ~leaving;
}

// A piece from the hand: what it attacks, less the rays it now cuts.
[[gnu::always_inline]] inline Bitboard dropWithCounts(Board& b, Color c, PieceType t, Square to) {
    const Bitboard arriving = attacksOf(b, c, t, to);
    Bitboard closed[2] = {0, 0};
    if (seenByAny(b, to)) gatherRays(b, to, closed);
    put<true, false>(b, c, t, to);
    recount(b.attackCount[c], arriving, 0, closed[c], 0);
    recount(b.attackCount[otherColor(c)], 0, 0, closed[otherColor(c)], 0);
    return arriving;
}

// The pawn on its last square becomes another piece: the square stays
// occupied, so only the two pieces' own attacks change.
[[gnu::always_inline]] inline void promoteWithCounts(Board& b, Color c, PieceType promo, Square to) {
    const Bitboard pawn = pawnAttacks(c, to), arriving = attacksOf(b, c, promo, to);
    replace<true, false>(b, c, PAWN, c, promo, to);
    recount(b.attackCount[c], arriving, 0, pawn, 0);
    b.newAttacks[b.ply + 1] = arriving & ~pawn;
}

}  // namespace

Bitboard putPiece(Board& b, Color c, PieceType t, Square s, bool hash, bool att) {
    if (hash) return att ? put<true, true>(b, c, t, s) : put<true, false>(b, c, t, s);
    return att ? put<false, true>(b, c, t, s) : put<false, false>(b, c, t, s);
}

Bitboard removePiece(Board& b, Color c, PieceType t, Square s, bool hash, bool att) {
    if (hash) return att ? lift<true, true>(b, c, t, s) : lift<true, false>(b, c, t, s);
    return att ? lift<false, true>(b, c, t, s) : lift<false, false>(b, c, t, s);
}

Bitboard replacePiece(Board& b, Color rc, PieceType rt, Color nc, PieceType nt, Square s, bool hash,
                      bool att) {
    if (hash) return att ? replace<true, true>(b, rc, rt, nc, nt, s) : replace<true, false>(b, rc, rt, nc, nt, s);
    return att ? replace<false, true>(b, rc, rt, nc, nt, s) : replace<false, false>(b, rc, rt, nc, nt, s);
}

void movePiece(Board& b, Color c, PieceType t, Square from, Square to, bool hash, bool att) {
    if (hash) att ? shift<true, true>(b, c, t, from, to) : shift<true, false>(b, c, t, from, to);
    else att ? shift<false, true>(b, c, t, from, to) : shift<false, false>(b, c, t, from, to);
}

// ---- Make ----

std::uint64_t keyAfterMove(const Board& b, Move m) {
    const HashKeyTables& t = hashKeyTables;
    const Color s = b.sideToMove, o = otherColor(s);
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m), promo = movePromotion(m);
    std::uint64_t key = b.hashKey ^ t.epKeys[b.epSquare];
    if (from == DROP_MARK) {
        // The key of the count the hand drops from.
        return key ^ t.pieceKeys[s][piece][to] ^ t.holdingKeys[s][piece][b.holdings[s][piece]] ^ t.epKeys[NO_EP];
    }
    const bool enPassant = piece == PAWN && to == b.epSquare;
    const int captured = enPassant ? PAWN : b.pieceOn[to];
    key ^= t.pieceKeys[s][piece][from] ^ t.pieceKeys[s][promo ? promo : piece][to];
    if (captured) {
        key ^= t.pieceKeys[o][captured][enPassant ? (s == WHITE ? to - 1 : to + 1) : to];
        if (usesCrazyhouseRules(b)) {
            const PieceType gained = (b.promoted & oneBit[to]) ? PAWN : captured;
            key ^= t.holdingKeys[s][gained][b.holdings[s][gained] + 1];
        }
    }

    int newEp = NO_EP;
    if (piece == PAWN) {
        if (to == from + 2) newEp = to - 1;
        else if (to == from - 2) newEp = to + 1;
    } else if (piece == KING) {
        if (to == from + 16) key ^= t.pieceKeys[s][ROOK][from + 24] ^ t.pieceKeys[s][ROOK][from + 8];
        else if (to == from - 16) key ^= t.pieceKeys[s][ROOK][from - 32] ^ t.pieceKeys[s][ROOK][from - 8];
    }
    std::uint32_t rights;
    std::memcpy(&rights, b.castleRights, sizeof rights);
    if (rights) {
        // A right is lost at most once, however many of make's rules clear it.
        bool lost[2][2] = {};
        if (captured == ROOK) {
            const Square k = b.kingSquare[o];
            if (to == k + 24) lost[o][1] = true;
            else if (to == k - 32) lost[o][0] = true;
        }
        if (piece == KING) {
            lost[s][0] = lost[s][1] = true;
        } else if (piece == ROOK) {
            if (from == 0) lost[WHITE][0] = true;
            else if (from == 56) lost[WHITE][1] = true;
            else if (from == 7) lost[BLACK][0] = true;
            else if (from == 63) lost[BLACK][1] = true;
        }
        for (Color c : {WHITE, BLACK})
            for (int side : {0, 1})
                if (lost[c][side] && b.castleRights[c][side]) key ^= t.castleKeys[c][side];
    }
    return key ^ t.epKeys[newEp];
}

namespace {

void clearRight(Board& b, Color c, int side) {
    if (!b.castleRights[c][side]) return;
    b.castleRights[c][side] = 0;
    toggleCastleKey(b, c, side);
}

void saveState(Board& b, UndoRecord& u) {
    std::memcpy(u.savedCastleRights, b.castleRights, 4);
    std::memcpy(u.savedAttackCount, b.attackCount, sizeof b.attackCount);
    u.savedEpSquare = b.epSquare;
    u.savedHashKey = b.hashKey;
}

void finishMake(Board& b, Move m, int p) {
    b.sideToMove = otherColor(b.sideToMove);
    b.moveHistory[p] = m;
    b.ply = p + 1;
}

void makeDrop(Board& b, Color s, PieceType piece, Square to, int p) {
    b.newAttacks[p + 1] = dropWithCounts(b, s, piece, to);
    --b.holdings[s][piece];
    // The piece only moved from hand to board: material stays as it was.
    if (s == WHITE) b.material -= evalParams.pieceValues[piece];
    else b.material += evalParams.pieceValues[piece];
    holdingKeyDown(b, s, piece);
    toggleEpKey(b, b.epSquare);
    toggleEpKey(b, NO_EP);
    b.epSquare = NO_EP;
}

// The part of a board move shared by both variants, from the capture on.
// gainInHand is called after a capture with the captured type.
template <bool CRAZYHOUSE>
void makeBoardMove(Board& b, Move m, Color s, int p) {
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m), promo = movePromotion(m);
    const Color o = otherColor(s);
    UndoRecord& u = b.undo[p];
    const int captured = u.capturedPiece;

    if (captured) {
        captureWithCounts(b, s, piece, from, captured, to);
        if constexpr (CRAZYHOUSE) {
            PieceType gained = u.capturedWasPromoted ? PAWN : captured;
            ++b.holdings[s][gained];
            holdingKeyUp(b, s, gained);
        }
    } else {
        shift<true, true>(b, s, piece, from, to);
    }

    if (promo) {
        promoteWithCounts(b, s, promo, to);
        if constexpr (CRAZYHOUSE) b.promoted |= oneBit[to];
    }

    toggleEpKey(b, b.epSquare);
    b.epSquare = NO_EP;

    if (captured == ROOK) {
        const Square k = b.kingSquare[o];
        if (to == k + 24) clearRight(b, o, 1);
        else if (to == k - 32) clearRight(b, o, 0);
    }

    if (piece == KING) {
        if (to == from + 16) shift<true, true>(b, s, ROOK, from + 24, from + 8);
        else if (to == from - 16) shift<true, true>(b, s, ROOK, from - 32, from - 8);
        clearRight(b, s, 1);
        clearRight(b, s, 0);
        b.kingSquare[s] = to;
    } else if (piece == ROOK) {
        if (from == 0) clearRight(b, WHITE, 0);
        else if (from == 56) clearRight(b, WHITE, 1);
        else if (from == 7) clearRight(b, BLACK, 0);
        else if (from == 63) clearRight(b, BLACK, 1);
    } else if (piece == PAWN) {
        if (to == from + 2) b.epSquare = to - 1;
        else if (to == from - 2) b.epSquare = to + 1;
    }

    toggleEpKey(b, b.epSquare);
}

template <bool CRAZYHOUSE>
int makeVariant(Board& b, Move m) {
    const Color s = b.sideToMove;
    const int p = b.ply;
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m);
    UndoRecord& u = b.undo[p];

    if constexpr (CRAZYHOUSE) {
        u.capturedWasPromoted = (b.promoted & oneBit[to]) != 0;
        b.promoted &= ~oneBit[to];
        if (from < 64 && (b.promoted & oneBit[from])) b.promoted ^= oneBit[from] | oneBit[to];
    }
    saveState(b, u);

    const bool drop = from == DROP_MARK;
    if (piece == PAWN && !drop && to == b.epSquare) {
        if (s == WHITE) shift<true, true>(b, BLACK, PAWN, to - 1, to);
        else shift<true, true>(b, WHITE, PAWN, to + 1, to);
    }
    u.capturedPiece = b.pieceOn[to];

    if (drop) makeDrop(b, s, piece, to, p);
    else makeBoardMove<CRAZYHOUSE>(b, m, s, p);
    finishMake(b, m, p);
    return b.ply;
}

// ---- Unmake ----

template <bool CRAZYHOUSE>
void unmakeVariant(Board& b) {
    const int p = --b.ply;
    const Color s = b.sideToMove = otherColor(b.sideToMove);
    const Color o = otherColor(s);
    const Move m = b.moveHistory[p];
    const int from = moveFrom(m), to = moveTo(m), piece = movePiece(m), promo = movePromotion(m);
    const UndoRecord& u = b.undo[p];

    if (from == DROP_MARK) {
        lift<false, false>(b, s, piece, to);
        ++b.holdings[s][piece];
        if (s == WHITE) b.material += evalParams.pieceValues[piece];
        else b.material -= evalParams.pieceValues[piece];
        b.epSquare = u.savedEpSquare;
        b.hashKey = u.savedHashKey;
        std::memcpy(b.attackCount, u.savedAttackCount, sizeof b.attackCount);
        return;
    }

    if (piece == KING) {
        if (to == from + 16) shift<false, false>(b, s, ROOK, from + 8, from + 24);
        else if (to == from - 16) shift<false, false>(b, s, ROOK, from - 8, from - 32);
        b.kingSquare[s] = from;
    }

    if (promo) {
        lift<false, false>(b, s, promo, to);
        put<false, false>(b, s, PAWN, to);
        if constexpr (CRAZYHOUSE) b.promoted ^= oneBit[to];
    }
    if constexpr (CRAZYHOUSE) {
        if (b.promoted & oneBit[to]) b.promoted ^= oneBit[to] | oneBit[from];
    }

    const int captured = u.capturedPiece;
    if (captured) {
        replace<false, false>(b, s, piece, o, captured, to);
        put<false, false>(b, s, piece, from);
        if constexpr (CRAZYHOUSE) {
            if (u.capturedWasPromoted) {
                --b.holdings[s][PAWN];
                b.promoted |= oneBit[to];
            } else {
                --b.holdings[s][captured];
            }
        }
    } else {
        shift<false, false>(b, s, piece, to, from);
    }

    std::memcpy(b.attackCount, u.savedAttackCount, sizeof b.attackCount);
    std::memcpy(b.castleRights, u.savedCastleRights, 4);
    b.epSquare = u.savedEpSquare;
    b.hashKey = u.savedHashKey;

    if (captured == PAWN && b.epSquare == to) {
        if (s == WHITE) shift<false, false>(b, BLACK, PAWN, to, to - 1);
        else shift<false, false>(b, WHITE, PAWN, to, to + 1);
    }
}

}  // namespace

int makeBughouse(Board& b, Move m) { return makeVariant<false>(b, m); }
void unmakeBughouse(Board& b) { unmakeVariant<false>(b); }
int makeCrazyhouse(Board& b, Move m) { return makeVariant<true>(b, m); }
void unmakeCrazyhouse(Board& b) { unmakeVariant<true>(b); }

void useBughouseRules(Board& b) {
    b.makeMove = makeBughouse;
    b.unmakeMove = unmakeBughouse;
}

void useCrazyhouseRules(Board& b) {
    b.makeMove = makeCrazyhouse;
    b.unmakeMove = unmakeCrazyhouse;
}

bool usesCrazyhouseRules(const Board& b) { return b.makeMove == makeCrazyhouse; }

// The null move leaves the key alone even when it clears an en-passant square.
void makeNullMove(Board& b) {
    b.undo[b.ply].savedEpSquare = b.epSquare;
    b.sideToMove = otherColor(b.sideToMove);
    ++b.ply;
    b.epSquare = NO_EP;
    b.newAttacks[b.ply] = 0;
}

void unmakeNullMove(Board& b) {
    --b.ply;
    b.sideToMove = otherColor(b.sideToMove);
    b.epSquare = b.undo[b.ply].savedEpSquare;
}

}  // namespace vantrel
