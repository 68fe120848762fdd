// Stands in for the console's output routine until that lands here: the
// same single write to descriptor 1, without the log.
#include <unistd.h>

#include <cstring>

namespace vantrel {

void output(const char* text) {
    const ssize_t written = write(1, text, std::strlen(text));
    (void)written;
}

}  // namespace vantrel
