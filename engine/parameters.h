// The search settings that commands, the configuration file and personality
// files change, and resetParameters, which restores every tunable number
// (these and the evaluation weights) to its start value or a fresh draw.
#pragma once

namespace vantrel {

struct SearchParams {
    int fullWidthPlies = 3;  // below this depth a node searches only forcing moves
    int sd = 0;              // last iteration of the root search; 0 = no limit
    int checkext = 3;        // check extension, quarter plies
    int capext = 2;          // recapture extension, quarter plies
    int forceext = 2;        // single-reply extension, quarter plies
    int nullreduct = 2;      // null-move reduction in plies, drawn 1..3; 0 = no null move
};
extern SearchParams searchParams;

// Draws four numbers from the engine's generator, so it moves the generator on.
void resetParameters();

}  // namespace vantrel
