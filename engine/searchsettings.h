// How many threads a search uses and how large its table is, as the
// interface sets them ("cores N", "memory N", and "threads N" for the
// command line and the configuration file). A value is checked when it
// arrives and takes effect at the start of the next search, never during one.
#pragma once

#include "engine/commandwords.h"

namespace vantrel {

// The largest table "memory" makes, in megabytes; a bound of the engine's own
// (the machine's memory is checked too).
inline constexpr int MAX_MEMORY_MB = 1 << 20;

// The same requests from any interface: nullptr when text is a count in
// bounds (taken into effect by applySearchSettings), else the reason.
const char* askForThreads(const char* text);
const char* askForMemory(const char* text);  // megabytes

void commandCores(const Words& w);   // cores N and threads N
void commandMemory(const Words& w);  // memory N, in megabytes

// What the searches will use: the value asked for last, even before it takes effect.
int settingThreads();
int settingMemoryMb();

// Main thread, between searches: carries out what the commands asked for.
void applySearchSettings();

}  // namespace vantrel
