#include "tool_run.h"

#include <cstring>
#include <regex>

namespace tools_test {

std::string RegexEscape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string WithDir(std::string text, const std::string& replacement) {
  for (std::size_t at = text.find("{dir}"); at != std::string::npos;
       at = text.find("{dir}", at + replacement.size()))
    text.replace(at, 5, replacement);
  return text;
}

bool Matches(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern));
}

}  // namespace tools_test
