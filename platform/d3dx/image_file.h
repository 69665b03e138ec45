// Reading an image file whole, safely: the open never blocks, only a regular file is read, and
// never more than a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quenvail::d3dx {

// The largest image file read: an uncompressed 32-bit image of the largest texture, with room
// for its headers.
constexpr std::size_t kMaxImageFileBytes = std::size_t(8192) * 8192 * 4 + (std::size_t(1) << 20);

struct FileBytes {
  std::vector<std::uint8_t> bytes;
  std::string error;  // why nothing was read; empty when the bytes are the whole file
};

// The file's bytes, or why it was not read: it cannot be opened, is not a regular file (a
// directory, a FIFO, a device...), or holds more than `limit` bytes. A FIFO or device is
// refused without reading a byte; a regular file is read up to `limit` + 1 bytes at most.
FileBytes ReadImageFile(const char* path, std::size_t limit = kMaxImageFileBytes);

}  // namespace quenvail::d3dx
