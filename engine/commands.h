// The command interpreter: every line from the interface, a command file or
// the command line passes through executeCommand. Also the small groups of
// flag changes that must always happen together.
#pragma once

#include "board/types.h"
#include "engine/commandwords.h"

namespace vantrel {


// Interprets one NUL-terminated line. Does not return for "quit" and "exit".
void executeCommand(const char* line);

// Decimal integer at the start of text (blanks and a sign allowed); 0 when
// there is none; values beyond the int range are clamped to it.
int readNumber(const char* text);

// A move from the interface, or the Illegal move reply that names replyText.
void playInterfaceMove(const char* moveText, const char* replyText);

// Sets both hands from "[white][black]" letters (PRNBQ, any case). Malformed
// text, or more than MAX_HOLDING pieces of a kind, changes nothing and yields false.
bool setHoldingsFromText(Board& b, const char* text);

// A new game on GameBoard: greeting, personality, set-up, rules chosen by variantWord.
void startNewGame(const char* variantWord);

// The engine takes colour c. "time" and "otim" name the engine's clock and its
// opponent's, whatever the colours, so its clock goes with it to the other side.
void playSide(Color c);

void stopSitting();
void startSitting();
void requestThinkAgain();
void resetPartnerState();
void acceptPartnerMove(Move m);

}  // namespace vantrel
