// quenvail-demo answers --help and --version without making a window: with a video driver
// that does not exist, making one fails (exit status 5), so a 0 shows none was tried.
#include <algorithm>

#include "tool_run.h"

namespace tools_test {
namespace {

struct DemoCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out;  // pattern
};

const DemoCase kDemoCases[] = {
    {"Help",
     {"--help"},
     0,
     "^usage: quenvail-demo \\[-h \\| --help \\| --version\\]\n[\\s\\S]*vertex_shader\\.cg"},
    {"ShortHelp", {"-h"}, 0, "^usage: quenvail-demo [\\s\\S]*-h, --help +prints this help"},
    {"Version", {"--version"}, 0, std::string("^quenvail-demo ") + QV_VERSION + "\n$"},
    {"VersionAfterOthers", {"--fullscreen", "--version"}, 0, "^quenvail-demo "},
    // Any other argument is ignored: the demo goes on to make its window, which fails here.
    {"OtherArgumentsIgnored", {"--colour", "blue"}, 5, "^$"},
    {"NoArguments", {}, 5, "^$"},
};

void PrintTo(const DemoCase& c, std::ostream* os) { *os << c.name; }

class DemoCommandLine : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoCommandLine, Run) {
  const DemoCase& c = GetParam();
  ToolCall call;
  call.arguments = c.arguments;
  call.environment = {"SDL_VIDEODRIVER=no-such-driver"};
  const ToolRun run = RunTool(QV_DEMO, call);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Matches(run.out, c.out)) << run.out;
  if (c.status == 0) {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoCommandLine, ::testing::ValuesIn(kDemoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With a display asked for that cannot be reached, the one line says which display it was.
struct DisplayCase {
  const char* name;
  std::vector<std::string> environment;
  std::string err;  // pattern
};

class DemoDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DemoDisplay, NamesTheDisplayThatCannotBeReached) {
  ToolCall call;
  // None of the three set, apart from what the case sets.
  for (const char* unset : {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}) {
    const std::string name = std::string(unset).substr(0, std::string(unset).find('=') + 1);
    const bool setByCase =
        std::any_of(GetParam().environment.begin(), GetParam().environment.end(),
                    [&](const std::string& set) { return set.rfind(name, 0) == 0; });
    if (!setByCase) call.environment.push_back(unset);
  }
  call.environment.insert(call.environment.end(), GetParam().environment.begin(),
                          GetParam().environment.end());
  const ToolRun run = RunTool(QV_DEMO, call);
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_TRUE(Matches(run.err, GetParam().err)) << run.err;
}

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Displays, DemoDisplay,
    ::testing::Values(
        DisplayCase{
            "X11",
            {"DISPLAY=:5917"},
            "^quenvail: cannot open a window: the X display ':5917' \\(DISPLAY\\) cannot be reached"},
        DisplayCase{
            "Wayland",
            {"WAYLAND_DISPLAY=no-such-wayland", "XDG_RUNTIME_DIR=/tmp"},
            "quenvail: cannot open a window: the Wayland display 'no-such-wayland' \\(WAYLAND_DISPLAY\\) cannot"},
        DisplayCase{"None", {}, "^quenvail: no display found, cannot open a window"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools_test
