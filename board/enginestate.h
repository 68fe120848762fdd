// Engine-wide switches and counters. They live at the bottom layer because the
// mate rule, the evaluation and the new-game set-up read them; the command
// interpreter, the partner logic and the search change them.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace vantrel {

// Main thread only, plain ints holding 0 or 1 unless noted.
struct GameState {
    int xboardMode = 0, forceMode = 0, analyzeMode = 0, gameInProgress = 0, crazyhouseMode = 1,
        ponderEnabled = 1, learningOn = 0, gameEndSent = 0;
    int ratingDiff = 0;  // engine rating minus opponent rating
    int strongStyle = 0;  // "style strong": think and ponder run the strong search
};

struct PartnerState {
    int hasPartner = 0, sitting = 0, sitAnnounced = 0, partnerSitting = 0, askedPartnerToSit = 0,
        partnerSaidGo = 0;
    Move partnerMove = MOVE_END;
};

// A budget this large never runs out in practice: searches without a time limit.
inline constexpr double NO_TIME_LIMIT_MS = 100000000.0;

struct SearchControl {
    int moveNow = 0, thinkAgain = 0, ponderingNow = 0;
    // Set by the main thread (commands, the clock, the end of a search); every
    // search worker reads it.
    std::atomic<int> stopSearch{0};
    double moveTimeBudget = NO_TIME_LIMIT_MS;  // milliseconds

    SearchControl() = default;
    SearchControl(const SearchControl& o) { *this = o; }
    SearchControl& operator=(const SearchControl& o) {
        moveNow = o.moveNow, thinkAgain = o.thinkAgain, ponderingNow = o.ponderingNow;
        stopSearch.store(o.stopSearch.load());
        moveTimeBudget = o.moveTimeBudget;
        return *this;
    }
};

// What the interface told of the clocks beyond the two readings on the board,
// and the hard limit of the engine's own turn that no budget may pass.
struct ClockState {
    int clockKnown = 0;   // "time", "otim" or "level" arrived: the game is played on a clock
    int incrementMs = 0;  // added to a clock after each move of its side
    int baseMs = 0;       // each side's clock at the start of the game, when "level" said
    // When the current turn began. Waits inside a turn restart the budget's
    // clock (moveStartTime), never this one: the engine's own clock runs on.
    double turnStartTime = 0;
    double moveTimeCap = NO_TIME_LIMIT_MS;  // milliseconds from turnStartTime
    // "st": the time of every move, 0 for none.
    double fixedMoveMs = 0;
    // The engine's clock after its last move, until "time" reads it anew:
    // the reading of its turn less what the turn took, plus the increment.
    double clockAfterOwnMove = 0;
    int clockAfterOwnMoveKnown = 0;
};

// Game-wide totals reported by the test mode, and the table clock of the
// transposition and learn tables; a new game resets all but hashAge, which it advances.
struct SearchTotals {
    std::uint64_t totalNodes = 0, totalQuiesces = 0;
    double totalThinkMs = 0;
    int hashAge = 0;       // 0..7
    int learnHorizon = 0;  // signed: see learnFromResult
};

// Switches of the interface beyond the specified protocol ("post"/"nopost"
// after a protocol-2 handshake); their start values keep the classic output.
struct InterfaceOptions {
    int postThinking = 1;  // thinking, pondering and analysis status lines are sent
    // Interfaces read whole lines only: a line the console would overwrite
    // ends in a line feed, and "." asks for the status the periodic line gives.
    int wholeLines = 0;
};

// What the engine knows of its partner beyond the partner flags above: the
// partner said it is mated and sits until told "go"; its greeting was
// answered. Kept by engine/partner.
struct PartnerNews {
    int partnerDead = 0;
    int greeted = 0;  // the partner's greeting was answered in this game
};

// The search's tunable numbers; engine/parameters sets them by command.
struct SearchParams {
    int fullWidthPlies = 3;  // below this depth a node searches only forcing moves
    int sd = 0;              // last iteration of the root search; 0 = no limit
    int checkext = 3;        // check extension, quarter plies
    int capext = 2;          // recapture extension, quarter plies
    int forceext = 2;        // single-reply extension, quarter plies
    int nullreduct = 2;      // null-move reduction in plies, drawn 1..3; 0 = no null move
};

extern GameState gameState;
extern PartnerState partnerState;
extern SearchControl searchControl;
extern ClockState clockState;
extern SearchTotals searchTotals;
extern PartnerNews partnerNews;
extern SearchParams searchParams;
extern InterfaceOptions interfaceOptions;

}  // namespace vantrel
