// The net built into the engine, so that it needs no file to run: the
// bytes of nets/ in the source tree, placed in the binary by the assembler.
#pragma once

#include <cstddef>

namespace vantrel::strong {

const unsigned char* builtinNetworkData();
std::size_t builtinNetworkSize();

}  // namespace vantrel::strong
