// What steers a search: the stop every search worker reads, the time the
// turn may take, the clocks the interface reports, and the tunable numbers
// of the classic search. Set by the main thread: commands, the clock, the
// root search.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace vantrel {

// A budget this large never runs out in practice: searches without a time limit.
inline constexpr double NO_TIME_LIMIT_MS = 100000000.0;

struct SearchControl {
    int moveNow = 0, thinkAgain = 0, ponderingNow = 0;
    // Set by the main thread (commands, the clock, the end of a search); every
    // search worker reads it.
    std::atomic<int> stopSearch{0};
    double moveTimeBudget = NO_TIME_LIMIT_MS;  // milliseconds
    // The search stops once its threads have visited this many nodes; 0 for no limit.
    std::uint64_t nodeLimit = 0;

    SearchControl() = default;
    SearchControl(const SearchControl& o) { *this = o; }
    SearchControl& operator=(const SearchControl& o) {
        moveNow = o.moveNow, thinkAgain = o.thinkAgain, ponderingNow = o.ponderingNow;
        stopSearch.store(o.stopSearch.load());
        moveTimeBudget = o.moveTimeBudget;
        nodeLimit = o.nodeLimit;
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
    // Moves to play before the clock is next filled up, 0 when unknown; the
    // strong style divides its clock by it when it is the smaller number.
    int movesToGo = 0;
};

// The root moves a search may choose from; every legal move when empty.
struct RootMoveFilter {
    int count = 0;
    Move moves[MOVE_LIST_CAPACITY] = {};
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

// Ends the running search (or pondering), unless a sitting engine keeps its
// search of the position it waits in until its clock is down to its floor.
void interruptSearch();
// The clock's check of every input poll: the turn's budget or cap is spent.
void stopSearchIfTimeIsUp();
// The check of every node the main thread enters while a node limit is set.
void stopSearchAtNodeLimit();

extern SearchControl searchControl;
extern ClockState clockState;
extern SearchParams searchParams;
extern RootMoveFilter rootMoveFilter;

}  // namespace vantrel
