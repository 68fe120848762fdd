// The strong style's tunable numbers, in one place. Each says which match
// set it; values without a match are the first guesses the matches started
// from and are marked so. Depths here are in plies. "Self-play" below means
// tools/match at 10 s a side, book positions twice with colours swapped, the
// changed engine against the one before the change; scores with 95% margins.
//
// "Fitted" marks the evaluation weights vantrel-tune set: six rounds of
// `--all --from 8` over 1741 games of earlier matches (101366 positions,
// every tenth game held out: error 0.2153 to 0.2054), starting from the first
// guesses. Self-play of the fitted set against the first guesses: 74-2-30 in
// 106 games, 70.8% +- 8.6 (+153 Elo, 95%: +87 to +233). A second fit went on
// from that set: eight rounds of `--from 12` (quiet positions only) over 1892
// games, 34565 positions, held-out error 0.2171 to 0.2125. Self-play of the
// second set against the first: 70-0-51 and 59-0-41, together 129-0-92 in 221
// games, 58.4% +- 6.5 (+59 Elo, 95%: +13 to +108). The values below are the
// second fit's. KING_DANGER_DIVISOR and KING_DANGER_CAP were held fixed.
#pragma once

namespace vantrel::strong {

// --- Evaluation: material (centipawns) ----------------------------------
// Pieces on the board and in hand, pawn first, indexed by PieceType.
inline constexpr int BOARD_VALUE[7] = {0, 110, 380, 300, 330, 540, 0};  // fitted
inline constexpr int HAND_VALUE[7] = {0, 120, 250, 260, 310, 540, 0};   // fitted
// Bughouse: a piece a capture sends to the partner counts as this percentage
// of its HAND_VALUE for the capturer's team (sentpieces.h). Against a pair of
// fairy-stockfish at 1:00: without the term 5-0-35 in 40 games (2ed92b8) and
// 1-0-14 in 15 (537ff06, stopped); with 100, 11-0-29, 13-0-27, 12-0-28 and
// 17-0-23, together 53-0-107 in 160 games, 33.1% +- 7.3. Trials while the
// table still kept the term: 100 15-0-25, 150 12-0-28 in 40 games each.
inline constexpr int SENT_WEIGHT = 100;
// Added to that value when the partner asked to keep the piece from the
// opponents' team, for the opponent's captures of it (pieceneeds.h): about
// a queen more, for the other board would be lost at once. The first guess;
// against the same pair, 72-0-88 in 160 games (45.0% +- 7.7), from
// 68-0-132 in 200 without the requests.
inline constexpr int KEPT_PIECE_EXTRA = 600;

// --- Evaluation: king safety ---------------------------------------------
// Danger units for each enemy attack on a square next to the king, for a
// square next to the king the enemy attacks more often than we defend it,
// and per piece the enemy holds (so that a full hand is felt before it lands).
inline constexpr int ZONE_ATTACK = 20;  // fitted
inline constexpr int ZONE_WEAK = 26;    // fitted
inline constexpr int HAND_DANGER[7] = {0, 2, 24, 18, -2, 24, 0};  // fitted
// Per empty square from which a held piece would drop with check: squares
// we do not defend count fully, defended ones a quarter.
inline constexpr int DROP_CHECK[7] = {0, 32, 30, 50, 18, 18, 0};  // fitted
// Own pawns in front of the king shelter it from drops next to it.
inline constexpr int SHELTER_PAWN = 16;  // fitted
// penalty = danger * danger / KING_DANGER_DIVISOR, at most KING_DANGER_CAP.
// Self-play, divisor 25 against 40: 52.5% +- 9.7 in 100 games, not shown to help; 40 stays.
inline constexpr int KING_DANGER_DIVISOR = 40;
inline constexpr int KING_DANGER_CAP = 1500;    // first guess
// A king that leaves its first rank in a drop game walks into the drops.
inline constexpr int KING_RANK_PENALTY[8] = {0, 10, 180, 320, 220, 420, 420, 360};  // fitted

// --- Evaluation: activity --------------------------------------------------
inline constexpr int CONTROL_WEIGHT = 17;       // per attack balance on the centre files, fitted
inline constexpr int ENEMY_ZONE_CONTROL = 18;  // per own attack next to the enemy king, fitted
inline constexpr int UNDEVELOPED_MINOR = 57;   // knight or bishop on its first square, fitted
// Per minor still at home while the queen is out. Self-play, 12 against none:
// 275 of 500 points in four runs (54-0-46, 58-1-41, 50-1-49, 111-2-87),
// 55.0% +- 4.4 (+35 Elo, 95%: +4 to +66); the fit then took it to 30.
inline constexpr int EARLY_QUEEN = 54;
inline constexpr int TEMPO = 50;  // the side to move, fitted

// --- The evaluation's weights as one set ---------------------------------------
// The evaluation reads strongWeights, which starts as the values above;
// tools/tune fits a set to game records and prints it in this file's terms.
// The search's ordering and pruning keep BOARD_VALUE and HAND_VALUE.
struct StrongWeights {
    int boardValue[7];
    int handValue[7];
    int zoneAttack, zoneWeak;
    int handDanger[7];
    int dropCheck[7];
    int shelterPawn;
    int kingDangerDivisor, kingDangerCap;
    int kingRankPenalty[8];
    int controlWeight, enemyZoneControl, undevelopedMinor, earlyQueen, tempo;
};

inline constexpr StrongWeights DEFAULT_WEIGHTS = {
    {BOARD_VALUE[0], BOARD_VALUE[1], BOARD_VALUE[2], BOARD_VALUE[3], BOARD_VALUE[4], BOARD_VALUE[5], BOARD_VALUE[6]},
    {HAND_VALUE[0], HAND_VALUE[1], HAND_VALUE[2], HAND_VALUE[3], HAND_VALUE[4], HAND_VALUE[5], HAND_VALUE[6]},
    ZONE_ATTACK,
    ZONE_WEAK,
    {HAND_DANGER[0], HAND_DANGER[1], HAND_DANGER[2], HAND_DANGER[3], HAND_DANGER[4], HAND_DANGER[5], HAND_DANGER[6]},
    {DROP_CHECK[0], DROP_CHECK[1], DROP_CHECK[2], DROP_CHECK[3], DROP_CHECK[4], DROP_CHECK[5], DROP_CHECK[6]},
    SHELTER_PAWN,
    KING_DANGER_DIVISOR,
    KING_DANGER_CAP,
    {KING_RANK_PENALTY[0], KING_RANK_PENALTY[1], KING_RANK_PENALTY[2], KING_RANK_PENALTY[3], KING_RANK_PENALTY[4],
     KING_RANK_PENALTY[5], KING_RANK_PENALTY[6], KING_RANK_PENALTY[7]},
    CONTROL_WEIGHT,
    ENEMY_ZONE_CONTROL,
    UNDEVELOPED_MINOR,
    EARLY_QUEEN,
    TEMPO,
};

extern StrongWeights strongWeights;

// --- Search ----------------------------------------------------------------
inline constexpr int MAX_DEPTH = 60;
inline constexpr int ASPIRATION_WINDOW = 40;       // first guess
inline constexpr int NULL_MOVE_MIN_DEPTH = 2;      // first guess
// plies, plus depth / 4; first guess. A further ply per 200 cp of the static
// evaluation above beta (at most 3), self-play at 10 s on the third net:
// 61-3-66 in 130 games, 48.1%, stopped; not kept. A cutoff from depth 10
// only once a search of the node without passing, as shallow as the null
// move's, holds beta too (on the fourth net with ProbCut): 147-8-145 in 300
// games, 50.3% +- 5.6, not shown to help; not kept.
inline constexpr int NULL_MOVE_BASE_REDUCTION = 3;
inline constexpr int RAZOR_DEPTH = 2;              // first guess
inline constexpr int RAZOR_MARGIN = 500;           // first guess
inline constexpr int FUTILITY_DEPTH = 6;           // first guess
// per ply, first guess; 110 against it (fourth net, ProbCut): 141-8-151 in
// 300 games, 48.3% +- 5.6; 150 stays.
inline constexpr int FUTILITY_MARGIN = 150;
inline constexpr int REVERSE_FUTILITY_DEPTH = 6;   // first guess
// per ply, first guess. Against it on the fourth net with ProbCut: 100,
// 15-1-28 in 44 games, 35.2% +- 13.9, stopped; 180, 135-10-155 in 300,
// 46.7% +- 5.6. 140 stays.
inline constexpr int REVERSE_FUTILITY_MARGIN = 140;
inline constexpr int LMP_DEPTH = 6;                // late-move pruning up to this depth, first guess
// Quiet moves kept: LMP_BASE + depth * depth, first guess; 1 against it
// (fourth net, ProbCut): 135-6-159 in 300 games, 46.0% +- 5.6 (a first run of
// 13 games, stopped to play more at a time, is not counted); 4 stays.
inline constexpr int LMP_BASE = 4;
// Tried on the network's evaluation in self-play at 10 s, and not kept:
// "improving" (the static evaluation against two plies before: reverse
// futility a ply deeper, half the quiet moves kept and one more ply of
// reduction where it is not) 28-2-50 in 80 games, 36.3%, stopped; one ply less
// where the table has no move, from depth 4, 52-4-64 in 120 games, 45.0%, stopped;
// pruning by exchange value up to depth 8 (a quiet move or drop that loses
// more than 30 * depth * depth by the exchange on its square, a capture that
// loses more than 120 * depth; checks kept) 137-10-136 in 283 games, 50.2%, stopped.
// On the fourth net with ProbCut and capture history: a ply more of reduction
// where the table's move captures, 58-4-64 in 126 games, 47.6%, stopped;
// pruning quiet moves up to depth 3 whose history and continuation histories
// sum below -1000 * depth, 98-9-93 in 200 games, 51.2% +- 6.8 (+9 Elo, 95%:
// -39 to +56), not shown to help; a null-move reduction larger by one per 200
// of static evaluation above beta (at most 3), 97-8-95 in 200 games, 50.5% +-
// 6.8; captures in the quiescence search ordered by capture history as well,
// 215-21-220 in 456 games, 49.5% +- 4.5.
// Singular extension with multi-cut, from this depth, the other moves
// searched to half depth against the table's score less this margin per ply.
// Against none, self-play at 10 s on the third net: 185-13-102 in 300 games,
// 63.8% +- 5.3 (+99 Elo, 95%: +60 to +140). The margin is a first guess.
// From depth 6 against 8, on the fourth net with ProbCut: 161-9-130,
// 53-6-41 and 60-2-38 from book positions 1, 151 and 251, together 274-17-209
// in 500 games, 56.5% +- 4.3 (+45 Elo, 95%: +15 to +76).
inline constexpr int SINGULAR_DEPTH = 6;
inline constexpr int SINGULAR_MARGIN = 2;          // centipawns per ply
// ProbCut from this depth: a good capture that holds beta plus the margin in a
// search 4 plies shallower cuts the node. Depth and margin are first guesses.
// Landed with capture history (below), against neither, self-play at 10 s on
// the fourth net: 356-23-223 in 602 games, 61.1% +- 3.8 (+78 Elo, 95%: +51
// to +107). A margin of 150 against 200: 144-9-147 in 300 games, 49.5% +-
// 5.6; 200 stays.
inline constexpr int PROBCUT_DEPTH = 5;
inline constexpr int PROBCUT_MARGIN = 200;
inline constexpr int LMR_MIN_DEPTH = 3;            // first guess
inline constexpr int LMR_MIN_MOVES = 3;            // moves searched before reductions start, first guess
// Legal moves before a quiet check off the principal line may be reduced as
// well. 6 against none, 400 games at 0:10: 55.5% +- 4.9% (see the commit).
inline constexpr int LATE_CHECK_MOVES = 2 * LMR_MIN_MOVES;
// Reduction = log(depth) * log(moves) / divisor. Self-play, 1.6 against 2.0:
// 56.0% +- 9.7 and 59.5% +- 9.6 in two runs of 100 games, together 115-1-84,
// 57.8% +- 6.8 in 200 games (+54 Elo); 1.6 stays. 1.35 against 1.6 on the
// fourth net with ProbCut: 138-14-148 in 300 games, 48.3% +- 5.5; 1.6 stays.
inline constexpr double LMR_DIVISOR = 1.6;
// A quiet move's reduction shrinks by one per this much of its history plus
// its two continuation histories (6000 when the history stood alone); first guess.
inline constexpr int LMR_HISTORY_DIVISOR = 12000;
// The quiescence search with the table, on the fourth net with ProbCut (a
// bound that settles the null window returns, the table's move is tried
// first, every result is stored at depth 0): 138-7-155 in 300 games, 47.2%
// +- 5.6; not kept.
inline constexpr int QS_DELTA_MARGIN = 150;        // first guess
// Quiescence plies that try contact checks and checking drops. Self-play,
// none against one: 43.0% +- 9.7 in 100 games (-49 Elo, 95%: -121 to +19); one stays.
inline constexpr int QS_CHECK_DROP_PLIES = 1;
inline constexpr int HISTORY_LIMIT = 16000;
// A good capture's score gains its capture history over this, taught on
// cutoffs like the quiet history; first guess (played with ProbCut, above).
inline constexpr int CAPTURE_HISTORY_DIVISOR = 16;
// Nodes of the main thread between two looks at input and the clock (a power of two).
inline constexpr int STRONG_POLL_NODES = 1024;

// --- Time (fractions of the remaining clock; the clock's own cap bounds all) ---
// Soft budget = clock / MOVES_TO_GO + .... Self-play, 40 against 30: 48.5% +- 9.6
// in 100 games, not shown to help; 30 stays.
inline constexpr int MOVES_TO_GO = 30;
inline constexpr double INCREMENT_USED = 0.8;    // ... + this share of the increment, first guess
inline constexpr int HARD_LIMIT_FACTOR = 4;      // hard budget = soft * factor, at most the cap; first guess

}  // namespace vantrel::strong
