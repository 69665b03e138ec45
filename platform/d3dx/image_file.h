// Reading an image file whole, safely (see regular_file.h), with the image loader's own limit
// and its words for a refusal.
#pragma once

#include <cstddef>
#include <string>

namespace quenvail::d3dx {

// The largest image file read: an uncompressed 32-bit image of the largest texture, with room
// for its headers.
constexpr std::size_t kMaxImageFileBytes = std::size_t(8192) * 8192 * 4 + (std::size_t(1) << 20);

struct FileBytes {
  std::string bytes;
  std::string error;  // why nothing was read; empty when the bytes are the whole file
};

// The file's bytes, or why it was not read: it cannot be opened, is not a regular file (a
// directory, a FIFO, a device...), or holds more than `limit` bytes.
FileBytes ReadImageFile(const char* path, std::size_t limit = kMaxImageFileBytes);

}  // namespace quenvail::d3dx
