#include "search/strong/builtinnet.h"

// The build names the file (VANTREL_BUILTIN_NET) and rebuilds this when it changes.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl vantrel_builtin_net\n"
    "vantrel_builtin_net:\n"
    ".incbin \"" VANTREL_BUILTIN_NET "\"\n"
    ".globl vantrel_builtin_net_end\n"
    "vantrel_builtin_net_end:\n"
    ".previous\n");

extern "C" const unsigned char vantrel_builtin_net[];
extern "C" const unsigned char vantrel_builtin_net_end[];

namespace vantrel::strong {

const unsigned char* builtinNetworkData() { return vantrel_builtin_net; }
std::size_t builtinNetworkSize() { return std::size_t(vantrel_builtin_net_end - vantrel_builtin_net); }

}  // namespace vantrel::strong
