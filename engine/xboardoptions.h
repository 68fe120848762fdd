// The settings xboard shows in its Engine Settings dialog: announced among
// the protocol 2 features ("feature option=..."), each with its current
// value, and set by "option NAME=VALUE", which does what the setting's own
// command does (style, memory, cores, hard/easy, learn).
#pragma once

#include "engine/commandwords.h"

namespace vantrel {

void sendXboardOptionFeatures();

// The "option" line of a version 2 interface.
void xboardOptionCommand(const Words& w);

}  // namespace vantrel
