// The options a UCI interface may set: their "option" lines for the answer
// to "uci", and "setoption name N [value V]".
#pragma once

namespace vantrel {

// The variant the next position is played in (UCI_Variant).
bool uciBughouse();

// One "option name ... type ..." line per option.
void sendUciOptions();

// The text after "setoption": nullptr when the option took its value (or,
// for a button, was pressed), else the reason it did not.
const char* setUciOption(const char* args);

}  // namespace vantrel
