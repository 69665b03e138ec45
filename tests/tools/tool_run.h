// Runs a tool as a user does (arguments, standard input, working folder, environment) and
// collects its exit status and both outputs; a scratch folder per test; listing patterns.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "text_files.h"

namespace tools_test {

struct ToolCall {
  std::vector<std::string> arguments = {};
  std::string input = {};                 // standard input
  std::filesystem::path directory = {};   // working folder; empty: the test's own
  std::vector<std::string> environment = {};  // "NAME=VALUE" set on top of the test's environment
};

struct ToolRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

ToolRun RunTool(const std::string& program, const ToolCall& call);

std::filesystem::path SourceDir();
using qvtest::ReadText;
using qvtest::WriteText;

// The text with every character that means something in a regular expression escaped.
std::string RegexEscape(const std::string& text);
// Replaces every "{dir}" in the text by the replacement.
std::string WithDir(std::string text, const std::string& replacement);
// Whether the ECMAScript regular expression matches somewhere in the text.
bool Matches(const std::string& text, const std::string& pattern);

// A fresh folder for the test, removed at its end.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path scratch_;
};

}  // namespace tools_test
