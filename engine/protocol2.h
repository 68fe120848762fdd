// The xboard engine protocol beyond the command table: an answer for every
// word xboard may send (the edit block, ".", st, post/nopost, hint, ...),
// and version 2, negotiated by "protover": the features the engine announces,
// ping, setboard, playother and usermove, which stay unknown words until an
// interface asks for version 2, and the refusal of a game that is neither
// crazyhouse nor bughouse.
#pragma once

#include "engine/commandwords.h"

namespace vantrel {

inline constexpr int MAX_PENDING_PINGS = 16;
inline constexpr int PING_WORD_SIZE = 32;

struct ProtocolState {
    int version = 1;  // becomes N on "protover N" with N >= 2
    int editing = 0;  // inside an edit block, until its "."
    // Pings that came while the engine was to move: answered after its move.
    int pendingPings = 0;
    char pingWords[MAX_PENDING_PINGS][PING_WORD_SIZE] = {};
    // From "new" until "variant crazyhouse" or "variant bughouse": the
    // interface's game is one without hands, and nothing of it is played.
    int variantAwaited = 0;
    int refusalTold = 0;  // the user has been shown why, once a game
};
extern ProtocolState protocolState;

inline bool protocol2Active() { return protocolState.version >= 2; }

// The "protover" row: with N >= 2 the features, ending in done=1.
void protoverCommand(const Words& w);

// The xboard words the command table lacks or answers unsoundly, those of
// version 2 once it is negotiated, and every line of an edit block; true when
// the line was handled here.
bool executeXboardWord(const Words& w);

// A move while the interface's game is no crazyhouse or bughouse game (see
// variantAwaited) is refused with the interface's message and an Error line
// naming line; true when it was.
bool refusedWithoutVariant(const char* line);

// A line of the command table's last row (a move) whose first word cannot be
// a move at all: under protocol 2 "Error (unknown command): WORD", and true.
// In protocol 1 every such line is an illegal move, and false.
bool refusedAsUnknownWord(const Words& w);

// A ping owes its pong until the engine is no longer to move; called after
// every command and every pass of the main loop.
void answerPendingPings();

// The "stat01" reply to "." while analysing: time, nodes, depth, moves left
// and in all, and the move being searched.
void sendAnalysisStatus();

}  // namespace vantrel
