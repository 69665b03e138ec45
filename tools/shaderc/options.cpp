/*
 * Turns the command line into an Options value, or into one sentence saying why it cannot.
 * ParseOptions drives getopt_long_only and hands each option it finds to Apply, which sets a field
 * itself or leaves the value to one of the Set functions. What is left over becomes the inputs,
 * and Conflicts then judges the combination, since no single option can tell whether another will
 * follow. Every step reports the same way: nullopt is success, a string is the message. The parse
 * works through getopt's global variables, so two parses must not run at the same time.
 */
#include "options.h"

#include <getopt.h>

#include <string_view>

#include "command_line.h"

namespace shaderc {

using quenvail::cgc::Profile;

const char* const kUsage =
    "usage: quenvail-shaderc -profile vs_3_0|ps_3_0 [options] FILE.cg|-...\n"
    "       quenvail-shaderc -link [options] VERTEX.cg PIXEL.cg\n";

// Plain text that the parser does not consult: a change to kLongOptions, kShortOptions or a
// default in Options has to be repeated here by hand.
const char* const kHelp =
    "Compiles Cg programs to GLSL 3.30 with the compiler the demo uses.\n"
    "\n"
    "options:\n"
    "  -profile vs_3_0|ps_3_0       the programs' profile (required but with -link)\n"
    "  -entry NAME                  the entry function (default main)\n"
    "  -D NAME[=VALUE], -DNAME      defines a preprocessor macro (NAME alone is 1); a later\n"
    "                               -D of the same name wins, with a warning\n"
    "  -U NAME, -UNAME              undefines a macro defined before it on the command line\n"
    "  -I DIR, -IDIR                searches DIR for #include files, after the including\n"
    "                               file's own folder (repeatable, in order)\n"
    "  -o FILE                      writes the GLSL (or with -E the text) to FILE; '-' or no\n"
    "                               -o: standard output; one input only\n"
    "  -E                           prints the preprocessed text, with #line markers, and stops\n"
    "  -fsyntax-only                compiles and reports, writes no GLSL\n"
    "  -reflect[=json]              prints the parameter table to standard output, as GLSL\n"
    "                               comments after the GLSL, or with =json as one JSON object\n"
    "                               per input (which holds the GLSL as \"glsl\" when it goes to\n"
    "                               standard output too)\n"
    "  -link                        compiles VERTEX.cg for vs_3_0 and PIXEL.cg for ps_3_0 and\n"
    "                               reports every pixel input the vertex program does not write\n"
    "  -w                           shows no warnings\n"
    "  -Werror                      makes warnings errors\n"
    "  -fdiagnostics-format=cg|gcc|json\n"
    "                               diagnostics as 'file(line,col) : error: message' (cg, the\n"
    "                               default), 'file:line:col: error: message' (gcc), or one\n"
    "                               JSON object a line (json)\n"
    "  -fdiagnostics-color[=auto|always|never], -fno-diagnostics-color\n"
    "                               colours diagnostics (auto: when standard error is a\n"
    "                               terminal and NO_COLOR is not set)\n"
    "  -fdiagnostics-show-caret, -fno-diagnostics-show-caret\n"
    "                               shows each diagnostic's source line with a caret under the\n"
    "                               column, and a closing count (default: on a terminal)\n"
    "  -h, --help                   prints this help\n"
    "  --version                    prints the version\n"
    "  --                           ends the options\n"
    "  FILE.cg                      a source; several are compiled in turn with the same\n"
    "                               options; '-' reads standard input, named <stdin> in\n"
    "                               diagnostics\n"
    "\n"
    "exit status: 0 compiled (warnings included, unless -Werror), 1 compile, link or file\n"
    "error, 2 usage error\n";

namespace {

// Codes for the options without a short letter. They start at 256, above any character value, so
// they cannot be mistaken for 'o' or 'D', nor for the ':' and '?' that getopt returns on errors.
enum LongOnly : int {
  kProfile = 256,
  kEntry,
  kReflect,
  kLink,
  kWerror,
  kSyntaxOnly,
  kDiagnosticsFormat,
  kColour,
  kNoColour,
  kCaret,
  kNoCaret,
  // The trailing underscore keeps this apart from kHelp, the help text.
  kHelp_,
  kVersion,
};

// The null third field makes getopt return the code in the fourth. An optional_argument value is
// only taken when joined with '=': in "-reflect json" the word json becomes an input file. The
// all-zero entry ends the table and must stay last.
const option kLongOptions[] = {
    {"profile", required_argument, nullptr, kProfile},
    {"entry", required_argument, nullptr, kEntry},
    {"reflect", optional_argument, nullptr, kReflect},
    {"link", no_argument, nullptr, kLink},
    {"Werror", no_argument, nullptr, kWerror},
    {"fsyntax-only", no_argument, nullptr, kSyntaxOnly},
    {"fdiagnostics-format", required_argument, nullptr, kDiagnosticsFormat},
    {"fdiagnostics-color", optional_argument, nullptr, kColour},
    {"fno-diagnostics-color", no_argument, nullptr, kNoColour},
    {"fdiagnostics-show-caret", no_argument, nullptr, kCaret},
    {"fno-diagnostics-show-caret", no_argument, nullptr, kNoCaret},
    {"help", no_argument, nullptr, kHelp_},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing value is told apart from an unknown option.
constexpr const char* kShortOptions = ":o:D:U:I:Ewh";

// 'text', built by appending (GCC 12 warns wrongly about "'" + std::string).
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

// The match is exact and case-sensitive. An unknown name leaves options.profile as it was, and a
// repeated -profile replaces the earlier one.
std::optional<std::string> SetProfile(std::string_view name, Options& options) {
  if (name == "vs_3_0") {
    options.profile = Profile::VS_3_0;
  } else if (name == "ps_3_0") {
    options.profile = Profile::PS_3_0;
  } else {
    return "unknown profile " + Quoted(name) + " (vs_3_0 or ps_3_0)";
  }
  return std::nullopt;
}

std::optional<std::string> SetDiagnosticsForm(std::string_view name, Options& options) {
  if (name == "cg") {
    options.diagnosticsForm = DiagnosticsForm::Cg;
  } else if (name == "gcc") {
    options.diagnosticsForm = DiagnosticsForm::Gcc;
  } else if (name == "json") {
    options.diagnosticsForm = DiagnosticsForm::Json;
  } else {
    return "-fdiagnostics-format: expected cg, gcc or json, got " + Quoted(name);
  }
  return std::nullopt;
}

std::optional<std::string> SetColour(const char* value, Options& options) {
  // A null value means the option was written without '=', which asks for colour outright. Auto is
  // what holds when the option is not given at all, from the default in Options.
  const std::string_view name = value ? value : "always";
  if (name == "auto") {
    options.colour = Choice::Auto;
  } else if (name == "always") {
    options.colour = Choice::Always;
  } else if (name == "never") {
    options.colour = Choice::Never;
  } else {
    return "-fdiagnostics-color: expected auto, always or never, got " + Quoted(name);
  }
  return std::nullopt;
}

std::optional<std::string> SetReflection(const char* value, Options& options) {
  // Null is the bare -reflect. "-reflect=" arrives as an empty string, not null, and so ends in
  // the error below.
  if (!value) {
    options.reflection = Reflection::Table;
  } else if (std::string_view(value) == "json") {
    options.reflection = Reflection::Json;
  } else {
    return "-reflect: expected -reflect or -reflect=json, got -reflect=" + std::string(value);
  }
  return std::nullopt;
}

// Applies one option getopt found; the reason when its value is not valid.
std::optional<std::string> Apply(int option, const char* value, Options& options) {
  // Where an option needs a value, value is not null here, because ParseOptions returns on ':'
  // before calling. Only kReflect and kColour have to expect null.
  switch (option) {
    case kProfile: return SetProfile(value, options);
    case kEntry: options.entry = value; break;
    case 'o': options.outputPath = value; break;
    case 'D':
    case 'U':
    case 'I':
      // Joins letter and value again, so "-D A=1" and "-DA=1" both become "-DA=1". All three
      // letters share one list because order matters: -U acts on macros defined before it. The
      // braces build a two-character string; parentheses would select the constructor that repeats
      // a character, giving 45 copies of the letter, as '-' is 45.
      options.compilerOptions.push_back(std::string{'-', static_cast<char>(option)} + value);
      break;
    case 'E': options.preprocessOnly = true; break;
    // Shares one field with -Werror, so whichever comes later on the command line wins.
    case 'w': options.warnings = Warnings::Hidden; break;
    case kWerror: options.warnings = Warnings::Errors; break;
    case kSyntaxOnly: options.syntaxOnly = true; break;
    case kReflect: return SetReflection(value, options);
    case kLink: options.link = true; break;
    case kDiagnosticsFormat: return SetDiagnosticsForm(value, options);
    case kColour: return SetColour(value, options);
    case kNoColour: options.colour = Choice::Never; break;
    case kCaret: options.caret = Choice::Always; break;
    case kNoCaret: options.caret = Choice::Never; break;
    case 'h':
    case kHelp_: options.help = true; break;
    case kVersion: options.version = true; break;
  }
  return std::nullopt;
}

// What the options ask for that cannot be done together.
std::optional<std::string> Conflicts(const Options& options) {
  // The checks run in order and the first failure is reported: an empty command line is told about
  // the missing profile, not the missing input.
  if (!options.link && !options.profile) return "no -profile given";
  if (options.inputs.empty()) return "no input file";
  if (options.link) {
    if (options.inputs.size() != 2) return "-link takes two inputs: VERTEX.cg PIXEL.cg";
    if (options.profile)
      return "-link compiles VERTEX.cg for vs_3_0 and PIXEL.cg for ps_3_0; give no -profile";
    // Tests outputPath itself rather than OutputToStandardOutput, so even "-o -" is refused with
    // -link. -fsyntax-only is let through.
    if (options.preprocessOnly || options.reflection != Reflection::None ||
        !options.outputPath.empty())
      return "-link writes nothing; it cannot be combined with -E, -reflect or -o";
    return std::nullopt;
  }
  // Several inputs may share standard output, with no -o or with "-o -", but not one named file.
  if (options.inputs.size() > 1 && !options.OutputToStandardOutput())
    return "-o FILE takes one input; " + std::to_string(options.inputs.size()) + " were given";
  if (options.preprocessOnly && (options.reflection != Reflection::None || options.syntaxOnly))
    return "-E prints the preprocessed text only; it cannot be combined with -reflect or -fsyntax-only";
  return std::nullopt;
}

}  // namespace

// Expects a freshly made Options, because inputs and compilerOptions are appended to. After an
// error the fields set so far stay set.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
  // Silences getopt's own messages on standard error; problems go back to the caller as text
  // instead.
  opterr = 0;
  optind = 0;  // 0 also resets getopt's own state
  int option = 0;
  // A single-dash word is tried as a long name first and as short options after that, which is how
  // -DNAME still works beside -profile. A long name may be shortened while it stays unambiguous.
  while ((option = getopt_long_only(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
    // optind already points past what was read, so the word before it is the one to quote in a
    // message.
    const std::string_view written = argv[optind - 1];
    if (option == ':') return std::string(written) + " needs a value";
    if (option == '?') return tool_command_line::UnknownOption(written);
    if (auto problem = Apply(option, optarg, options)) return problem;
  }
  // GNU getopt moves the non-option words to the end of argv while it scans, so inputs may stand
  // between options and still arrive here in their order. A lone "-" counts as an input.
  for (int i = optind; i < argc; ++i) options.inputs.emplace_back(argv[i]);
  // Help and version need neither profile nor input, so the combination is not checked. A bad
  // option or value elsewhere on the line has still been reported by now.
  if (options.help || options.version) return std::nullopt;
  return Conflicts(options);
}

}  // namespace shaderc
