// The one place the platform's messages to the user reach standard error: refusals, failures,
// compile listings and the GL error checks. Each message goes out whole in one write, so the
// lines of a message from one thread never interleave with another's.
#pragma once

#include <string_view>

namespace quenvail {

// Writes the text, with a line end added when it has none, to standard error in one write.
void PrintMessage(std::string_view text);

// Writes all the bytes to the file descriptor, through short writes and interruptions; false
// when they could not all go (the descriptor is closed, full or broken).
bool WriteAll(int fd, std::string_view bytes);

// PrintMessage of the text that format and its arguments make, as printf makes it.
[[gnu::format(printf, 1, 2)]] void PrintMessageF(const char* format, ...);

}  // namespace quenvail
