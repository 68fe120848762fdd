// The engine's tunable numbers (search extensions, depth limit, piece values,
// evaluation weights), the commands that set them, the table-size command,
// and the personality files that re-draw them at each new game.
#pragma once

#include "search/gamestate.h"
#include "search/searchcontrol.h"

namespace vantrel {

// SearchParams and searchParams: search/searchcontrol.h.

// Start values and four draws from the engine's generator (nullreduct,
// nkfactor, bcfactor, defactor, in that order), so it moves the generator on.
void resetParameters();

// Parameters take any number, but stay within this magnitude so that sums
// of piece values and extended depths cannot overflow an int; the null-move
// reduction is never negative.
inline constexpr int PARAMETER_LIMIT = 1000000;
// Sets the parameter named by a command word; false when word names none.
bool setParameter(const char* word, int value);

inline constexpr unsigned long long FALLBACK_HASH_BYTES = 16777216;
// "hash N": tables of N megabytes, or the 16 MB fallback when that cannot be had;
// while learning is on, what the learn tables hold is kept across the change.
void setHashSize(int megabytes);

inline constexpr int MAX_PERSONALITIES = 10;
// A file that none of the data places holds, or cannot be read, is refused
// with an Error line and not registered.
void registerPersonality(const char* fileName);
int personalityCount();
// Re-seeds, picks one registered file, resets the parameters, runs the file
// and sends " Personality: NAME" (the caller ends the line).
void startPersonality();
// True while a personality file runs: a game it starts belongs to the game
// the personality was chosen for, and chooses none of its own.
bool personalityRunning();

}  // namespace vantrel
