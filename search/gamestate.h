// The game around a search: the game as played, the switches of the game,
// the partner and the interface, and the game's totals. The search reads
// them as it goes (analysis and force mode, whether either partner sits,
// how to report), so they are declared here, beside what steers a search
// (search/searchcontrol.h); the command interpreter and the partner logic
// in engine/ change them, and the search's sitting logic sets the sitting
// flags. Only the main thread touches them: helper threads of a search wait
// while a command runs (search/threads.h).
#pragma once

#include <cstdint>

#include "board/types.h"
#include "position/eval.h"

namespace vantrel {

extern Board GameBoard;  // the game as played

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
    // The interface speaks UCI: the search reports in "info" lines.
    int uci = 0;
};

// What the engine knows of its partner beyond the partner flags above: the
// partner said it is mated and sits until told "go"; its greeting was
// answered. Kept by engine/partner.
struct PartnerNews {
    int partnerDead = 0;
    int greeted = 0;  // the partner's greeting was answered in this game
};

extern GameState gameState;
extern PartnerState partnerState;
extern SearchTotals searchTotals;
extern PartnerNews partnerNews;
extern InterfaceOptions interfaceOptions;

// What the partner's word means for the evaluation's bughouse term.
inline PartnerFeed partnerFeed() {
    return partnerState.partnerSitting || partnerState.partnerSaidGo ? PartnerFeed::Changed : PartnerFeed::Expected;
}

// A new game on GameBoard: the start position, and the partner flags, force
// mode and the game's totals cleared, the classic move history reset and the
// tables' clock advanced.
void setupNewGame();

}  // namespace vantrel
