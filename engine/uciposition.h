// UCI's "position" command: the start position or a FEN (pieces in hand in
// brackets or as a ninth rank), then the moves played from it, as the tools
// of drop variants write them (P@e4, e7e8q).
#pragma once

#include "board/types.h"

namespace vantrel {

// Sets b to what args ("startpos|fen FEN [moves M...]") describe, under
// crazyhouse or bughouse rules. nullptr on success; otherwise the reason,
// and b is unchanged.
const char* setUciPosition(Board& b, const char* args, bool bughouse);

// The next blank-separated word of text from p on, into word (size bytes,
// longer words cut); false when none is left. p moves past it.
bool nextUciWord(const char*& p, char* word, int size);

}  // namespace vantrel
