// The tools run as a user runs them (the toolkit's child processes), a scratch folder per test,
// and listing patterns.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "source_dir.h"
#include "temp_folder.h"
#include "text_files.h"

namespace tools_test {

using qvtest::ReadText;
using qvtest::SourceDir;
using qvtest::WriteText;

// A tool run as a user runs it, through the toolkit's child processes.
using ToolCall = qvtest::ProcessCall;
using ToolRun = qvtest::ProcessRun;
inline ToolRun RunTool(const std::string& program, const ToolCall& call) {
  return qvtest::RunProcess(program, call);
}

// The text with every character that means something in a regular expression escaped.
std::string RegexEscape(const std::string& text);
// Replaces every "{dir}" in the text by the replacement.
std::string WithDir(std::string text, const std::string& replacement);
// Whether the ECMAScript regular expression matches somewhere in the text.
bool Matches(const std::string& text, const std::string& pattern);

// A fresh folder for the test, removed at its end.
class ScratchTest : public ::testing::Test {
 protected:
  qvtest::TempFolder folder_{"quenvail-tools"};
  const std::filesystem::path scratch_ = folder_.path();
};

}  // namespace tools_test
