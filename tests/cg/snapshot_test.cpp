// The GLSL of one short program per construct family, compared with the text committed beside
// it (tests/cg/snapshots), so that a change in the generated code shows in review. With
// QV_UPDATE_SNAPSHOTS=1 (`cmake --build build-tests --target update-cg-snapshots`) each
// expectation is rewritten from what the compiler makes now instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cg_support.h"
#include "source_dir.h"

namespace {

namespace fs = std::filesystem;

struct Snapshot {
  std::string name;  // NAME.vs or NAME.ps
  fs::path source;   // NAME.vs.cg
};

std::vector<Snapshot> Snapshots() {
  std::vector<Snapshot> found;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(qvtest::SourceDir() / "tests/cg/snapshots")) {
    const fs::path& path = entry.path();
    std::string stem = path.stem().string();
    if (path.extension() == ".cg") found.push_back({stem, path});
  }
  std::sort(found.begin(), found.end(),
            [](const Snapshot& a, const Snapshot& b) { return a.name < b.name; });
  return found;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class GlslSnapshot : public ::testing::TestWithParam<Snapshot> {};

TEST_P(GlslSnapshot, MatchesTheCommittedText) {
  const Snapshot& s = GetParam();
  std::string kind = fs::path(s.name).extension().string();
  ASSERT_TRUE(kind == ".vs" || kind == ".ps") << s.name << ": name it NAME.vs.cg or NAME.ps.cg";
  cgtest::CompileResult result = cgtest::Compile(
      ReadFile(s.source), kind == ".vs" ? cgtest::Profile::VS_3_0 : cgtest::Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing;
  fs::path expected = fs::path(s.source).replace_extension(".glsl");
  const char* update = std::getenv("QV_UPDATE_SNAPSHOTS");
  if (update && std::string(update) == "1") {
    std::ofstream(expected, std::ios::binary) << result.shader.glsl;
    return;
  }
  ASSERT_TRUE(fs::exists(expected))
      << expected << " is missing: cmake --build build-tests --target update-cg-snapshots";
  EXPECT_EQ(result.shader.glsl, ReadFile(expected))
      << "the GLSL of " << s.source.filename()
      << " changed; if that is meant, rewrite the snapshots (cmake --build build-tests --target "
         "update-cg-snapshots) and review the diff";
}

void PrintTo(const Snapshot& snapshot, std::ostream* os) { *os << snapshot.name; }

INSTANTIATE_TEST_SUITE_P(Cg, GlslSnapshot, ::testing::ValuesIn(Snapshots()), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
});

}  // namespace
