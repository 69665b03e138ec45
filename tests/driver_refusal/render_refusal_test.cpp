// quenvail-render (wrapped, see refusing_compiler.cpp) on shader files whose GLSL the driver
// refuses: the refusal listed once, and --strict failing for it.
#include "refusing_compiler.h"
#include "tool_run.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

struct RefusalCase {
  const char* name;
  std::vector<const char*> marked;  // media files given the marker
  const char* marker;
  bool strict;
  int status;
  std::string err;  // pattern
};

const RefusalCase kRefusalCases[] = {
    {"RefusedPixelProgram",
     {"pixel_shader.cg"},
     refusal_test::kRefusedMarker,
     true,
     1,
     "^pixel_shader\\.cg : internal error: the GL driver refused the generated GLSL: [^\n]*"
     "QV_TEST_DRIVER_REFUSES\n"
     "quenvail-render: --strict: the GL driver refused a shader 3 times\n$"},
    {"RefusedPixelProgramNotStrict",
     {"pixel_shader.cg"},
     refusal_test::kRefusedMarker,
     false,
     0,
     "^pixel_shader\\.cg : internal error: the GL driver refused the generated GLSL: [^\n]*"
     "QV_TEST_DRIVER_REFUSES\n$"},
    {"RefusedVertexProgram",
     {"vertex_shader.cg"},
     refusal_test::kRefusedMarker,
     true,
     1,
     "^vertex_shader\\.cg : internal error: the GL driver refused the generated GLSL: [^\n]*"
     "QV_TEST_DRIVER_REFUSES\n"
     "quenvail-render: --strict: the GL driver refused a shader 3 times\n$"},
    {"PairThatDoesNotLink",
     {"vertex_shader.cg", "pixel_shader.cg"},
     refusal_test::kUnlinkableMarker,
     true,
     1,
     "^vertex_shader\\.cg, pixel_shader\\.cg : internal error: the GL driver refused to link the "
     "generated GLSL: [^\n]*qv_test_unlinkable[^\n]*\n"
     "quenvail-render: --strict: the GL driver refused a shader 3 times\n$"},
    // The wrapped compiler is the real one for a file without the marker.
    {"UnmarkedFiles", {}, refusal_test::kRefusedMarker, true, 0, "^$"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RenderRefusal : public ScratchTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RenderRefusal, Run) {
  const RefusalCase& c = GetParam();
  for (const char* name : {"vertex_shader.cg", "pixel_shader.cg", "image.bmp"})
    fs::copy_file(SourceDir() / "media" / name, scratch_ / name);
  for (const char* name : c.marked)
    WriteText(scratch_ / name, ReadText(scratch_ / name) + "\n// " + c.marker + "\n");
  std::vector<std::string> arguments{"--dir", scratch_.string(), "--frames", "3"};
  if (c.strict) arguments.push_back("--strict");
  const ToolRun run = RunTool(QV_RENDER_REFUSING, {arguments});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Matches(run.err, c.err)) << "standard error:\n" << run.err;
  EXPECT_TRUE(Matches(run.out, "^3 frames in ")) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools_test
