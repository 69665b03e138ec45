// quenvail-demo answers --help and --version without making a window: with a video driver
// that does not exist, making one fails (exit status 5), so a 0 shows none was tried.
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
    {"Help", {"--help"}, 0, "^usage: quenvail-demo \\[--help \\| --version\\]\n[\\s\\S]*vertex_shader\\.cg"},
    {"Version", {"--version"}, 0, std::string("^quenvail-demo ") + QV_VERSION + "\n$"},
    {"VersionAfterOthers", {"--fullscreen", "--version"}, 0, "^quenvail-demo "},
    // Any other argument is ignored: the demo goes on to make its window, which fails here.
    {"OtherArgumentsIgnored", {"-h", "--colour", "blue"}, 5, "^$"},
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

}  // namespace
}  // namespace tools_test
