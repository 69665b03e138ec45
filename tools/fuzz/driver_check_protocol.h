// The pipe protocol between the whole-path fuzzer and cg_driver_check (see driver_check.cpp):
// texts as a little-endian u32 length and the bytes; an answer as a verdict byte and a text.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "quenvail/platform_messages.h"

namespace quenvail::fuzz {

// DeviceRefused: the device failed a call without a refusal of the driver (the tokens it was
// handed, or the draw).
enum class Verdict : std::uint8_t {
  Linked,
  VertexRefused,
  PixelRefused,
  LinkRefused,
  DeviceRefused
};

// The whole of size bytes, through short reads and writes; false at the end of input or on an
// error (a server that died).
inline bool ReadAll(int fd, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

inline bool WriteAll(int fd, const void* data, std::size_t size) {
  return quenvail::WriteAll(fd, std::string_view(static_cast<const char*>(data), size));
}

inline bool WriteText(int fd, const std::string& text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  return WriteAll(fd, &size, sizeof size) && WriteAll(fd, text.data(), text.size());
}

// Texts longer than this are not ours: the answer of a confused peer.
constexpr std::uint32_t kMaxText = 64u << 20;

inline bool ReadText(int fd, std::string& text) {
  std::uint32_t size = 0;
  if (!ReadAll(fd, &size, sizeof size) || size > kMaxText) return false;
  text.resize(size);
  return ReadAll(fd, text.data(), size);
}

inline bool WriteAnswer(int fd, Verdict verdict, const std::string& log) {
  return WriteAll(fd, &verdict, 1) && WriteText(fd, log);
}

inline bool ReadAnswer(int fd, Verdict& verdict, std::string& log) {
  return ReadAll(fd, &verdict, 1) && verdict <= Verdict::DeviceRefused && ReadText(fd, log);
}

}  // namespace quenvail::fuzz
