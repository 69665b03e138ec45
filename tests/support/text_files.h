// A whole file read into a string, or a string written as a whole file, for the tests' scratch
// files.
#pragma once

#include <filesystem>
#include <string>

namespace qvtest {

// The file's bytes; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
// Replaces the file's bytes by the text.
void WriteText(const std::filesystem::path& path, const std::string& text);

}  // namespace qvtest
