// One command line split into its words, as the command interpreter and the
// protocol-2 words beside it read it.
#pragma once

namespace vantrel {

// Longest word of a command line; longer words are cut to this length.
inline constexpr int MAX_WORD_LENGTH = 511;
inline constexpr int MAX_WORDS = 5;

// Kept on the caller's stack: a command file can run commands while another
// line is still being interpreted.
struct Words {
    const char* line;
    char word[MAX_WORDS][MAX_WORD_LENGTH + 1];
    const char* w1() const { return word[0]; }
    const char* w2() const { return word[1]; }
    const char* w3() const { return word[2]; }
};

// Splits at blanks (space, tab, line feed, carriage return) into at most
// MAX_WORDS words; an over-long word keeps its first MAX_WORD_LENGTH
// characters and the rest of it is skipped, so it cannot spill into the next.
void splitWords(const char* line, Words& w);

}  // namespace vantrel
