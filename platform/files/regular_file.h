// Reading a file whole without trusting what the path names: the open never blocks (a named
// pipe with no writer would wait for one), anything but a regular file is refused before a byte
// is read, a file over the size limit is refused on its reported size, and at most limit + 1
// bytes are ever read, so a device, a pipe or a huge file costs nothing. Callers word the
// refusal themselves; this says what happened.
//
// A file of the size it reports is read in one read (into storage that is not cleared first)
// and hashed as it is read, so reading an unchanged file every frame costs one open, one fstat,
// one read and one close, and recognising it costs no second pass over its bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenvail::files {

enum class ReadOutcome {
  Read,        // `bytes` is the whole file
  Unreadable,  // it could not be opened, examined or read: `problem` says why
  NotRegular,  // it is a directory, a pipe, a device...: `type` says which
  TooLarge,    // it holds more than the limit
};

// What an opened path turned out to be (links followed).
enum class FileType { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

struct RegularFile {
  ReadOutcome outcome = ReadOutcome::Unreadable;
  std::string bytes;                // the whole file when read, else empty
  std::string problem;              // the system's words when unreadable: "Permission denied"...
  FileType type = FileType::Other;  // once opened
  // When the file was last modified; known whenever it could be examined, refused or not.
  std::optional<std::chrono::system_clock::time_point> modified;
  // The read ended at another size than the file had when it was opened: it was being
  // written meanwhile, so the bytes may be half of one text and half of another.
  bool changedWhileRead = false;
  std::size_t hash = 0;  // ContentHash(bytes)
};

RegularFile ReadRegularFile(const std::string& path, std::size_t limit);

// The reading half, for a file opened and examined by the caller: reads fd to its end, expecting
// sizeAtOpen bytes (0 when the size is not known: a /proc file reports none).
RegularFile ReadOpenFile(int fd, std::size_t sizeAtOpen, std::size_t limit);

// A quick hash of a text, the one ReadRegularFile gives: it only narrows a search (equal texts
// hash equal), so it looks at the size and at most 64 words spread over the text, not at every
// byte; a lookup confirms a match by comparing the texts.
std::size_t ContentHash(std::string_view bytes);

}  // namespace quenvail::files
