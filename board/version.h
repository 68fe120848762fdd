// The build's version identifier: part of the log, configuration and learn
// file names, and shown in the banner and the greeting of each game.
#pragma once

namespace vantrel {

#define VANTREL_VERSION_ID "3k.Tarl200604b.Quick2rdP8"
inline constexpr const char* VERSION_ID = VANTREL_VERSION_ID;

}  // namespace vantrel
