// Reading a file whole without trusting what the path names: the open never blocks (a named
// pipe with no writer would wait for one), anything but a regular file is refused before a byte
// is read, a file over the size limit is refused on its reported size, and at most limit + 1
// bytes are ever read, so a device, a pipe or a huge file costs nothing. Callers word the
// refusal themselves; this says what happened.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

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
  std::string bytes;                 // the whole file when read, else empty
  std::string problem;               // the system's words when unreadable: "Permission denied"...
  FileType type = FileType::Other;   // once opened
  // When the file was last modified; known whenever it could be examined, refused or not.
  std::optional<std::chrono::system_clock::time_point> modified;
};

RegularFile ReadRegularFile(const std::string& path, std::size_t limit);

}  // namespace quenvail::files
