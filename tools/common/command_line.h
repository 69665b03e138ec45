// What the tools' command-line readers (getopt_long and getopt_long_only) share: the name of an
// option getopt refused, and how a command line the tool cannot run is shown.
#pragma once

#include <string>
#include <string_view>

namespace tool_command_line {

// "unknown option 'NAME'" for the option getopt has just refused ('?'), written as the argument
// before optind: a short option by its letter (-x of -xyz), a long one without its =value.
std::string UnknownOption(std::string_view written);

// Writes "TOOL: PROBLEM", the usage lines and where the help is to standard error.
void ShowUsageError(const char* tool, const std::string& problem, const char* usage);

}  // namespace tool_command_line
