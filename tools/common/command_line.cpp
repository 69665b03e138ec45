#include "command_line.h"

#include <getopt.h>

#include <cstdio>

namespace tool_command_line {

std::string UnknownOption(std::string_view written) {
  // getopt leaves the refused letter in optopt for a short option, and 0 (an unknown long one) or
  // the long option's own value (one given a value it takes none of) otherwise.
  std::string message = "unknown option '";
  if (optopt > 0 && optopt < 256) {
    message += '-';
    message += static_cast<char>(optopt);
  } else {
    message += written.substr(0, written.find('='));
  }
  message += '\'';
  return message;
}

void ShowUsageError(const char* tool, const std::string& problem, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for the options.\n", tool, problem.c_str(), usage,
               tool);
}

}  // namespace tool_command_line
