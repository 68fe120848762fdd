// Reading board A's moves from a bughouse game file (BGPN): tokens, tags,
// comments, move numbers and result tokens. Shared by the test mode and the
// speed test.
#pragma once

#include <cstdio>

namespace vantrel {

// Every token buffer holds this many bytes; longer tokens are cut to fit,
// and a cut tag or comment still begins with its opening bracket.
inline constexpr int BGPN_TOKEN_SIZE = 512;

// The next token of file in token (empty at the end of the file). A tag or a
// comment is one token, its words joined by single blanks.
void readBgpnToken(std::FILE* file, char* token);

// The next move of board letter (either colour) in token with result 0,
// "OVER" with 0 at a result token, "OVER" with -1 at the end of the file.
int readBgpnMove(std::FILE* file, char letter, char* token);

}  // namespace vantrel
