// The Cg runtime's compile cache: what decides a reuse (every part of the key, the included
// files as read now), that a hash collision never hands out another program, and its bounds.
#include "compile_cache.h"
#include "regular_file.h"

#include <gtest/gtest.h>

#include <map>

namespace demo_test {
namespace {

using quenvail::cg::CompileCache;
using quenvail::cg::CompileKey;
using quenvail::cgc::Profile;
using quenvail::cgc::SourceFile;

// A pixel program whose result says which it is: its colour's red is `red`.
std::string Program(const std::string& red, const std::string& prelude = "") {
  return prelude + "float4 main() : COLOR { return float4(" + red + ", 0, 0, 1); }\n";
}

CompileKey Key(const std::string& source, const std::string& fileName = "main.cg") {
  CompileKey key;
  key.fileName = fileName;
  key.source = source;
  key.sourceHash = quenvail::files::ContentHash(source);
  key.profile = Profile::PS_3_0;
  key.entry = "main";
  return key;
}

// Included files by path; a path not in the map cannot be read.
struct FakeFiles {
  std::map<std::string, std::string> texts;
  int reads = 0;
  SourceFile operator()(const std::string& path) {
    ++reads;
    SourceFile file;
    auto found = texts.find(path);
    if (found == texts.end()) {
      file.problem = "No such file or directory";
    } else {
      file.text = found->second;
    }
    return file;
  }
};

struct KeyChange {
  const char* name;
  void (*change)(CompileKey&);
};

class CompileKeyTest : public ::testing::TestWithParam<KeyChange> {};

// Each part changed on its own compiles anew; both results then stay, each reused.
TEST_P(CompileKeyTest, EachPartOfTheKeyChangedOnItsOwnCompilesAnew) {
  FakeFiles files;
  CompileCache cache;
  const CompileKey base = Key(Program("0.25"));
  CompileKey changed = base;
  GetParam().change(changed);
  ASSERT_FALSE(changed == base);

  auto first = cache.Compile(base, std::ref(files));
  EXPECT_EQ(cache.Compile(base, std::ref(files)), first) << "the same key reuses the result";
  EXPECT_EQ(cache.compilesRun(), 1u);
  auto other = cache.Compile(changed, std::ref(files));
  EXPECT_EQ(cache.compilesRun(), 2u);
  EXPECT_NE(other, first);
  EXPECT_EQ(cache.Compile(changed, std::ref(files)), other);
  EXPECT_EQ(cache.Compile(base, std::ref(files)), first);
  EXPECT_EQ(cache.compilesRun(), 2u);
}

void PrintTo(const KeyChange& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Parts, CompileKeyTest,
    ::testing::Values(KeyChange{"Source",
                                [](CompileKey& k) {
                                  k.source += "// a comment changes nothing else\n";
                                }},
                      KeyChange{"FileName", [](CompileKey& k) { k.fileName = "other/main.cg"; }},
                      KeyChange{"Profile", [](CompileKey& k) { k.profile = Profile::VS_3_0; }},
                      KeyChange{"Entry", [](CompileKey& k) { k.entry = "other"; }},
                      KeyChange{"Definition", [](CompileKey& k) { k.options = {"-DRED=1"}; }},
                      KeyChange{"Option", [](CompileKey& k) { k.options = {"-O3"}; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompileCacheTest, ADefinitionsValueIsPartOfTheKey) {
  FakeFiles files;
  CompileCache cache;
  CompileKey one = Key(Program("RED"));
  one.options = {"-DRED=0.25"};
  CompileKey two = one;
  two.options = {"-DRED=0.75"};
  auto a = cache.Compile(one, std::ref(files));
  auto b = cache.Compile(two, std::ref(files));
  ASSERT_TRUE(a->ok && b->ok) << a->listing << b->listing;
  EXPECT_NE(a->shader.glsl, b->shader.glsl);
  EXPECT_EQ(cache.Compile(one, std::ref(files))->shader.glsl, a->shader.glsl);
}

// The included files are read again at every lookup: an edit, a file that appears or goes, each
// compiles anew, and the result is that of the text as it is now.
TEST(CompileCacheTest, AnEditedIncludeCompilesAnew) {
  FakeFiles files;
  files.texts["shaders/colour.h"] = "#define RED 0.25\n";
  CompileCache cache;
  const CompileKey key = Key(Program("RED", "#include \"colour.h\"\n"), "shaders/main.cg");

  auto first = cache.Compile(key, std::ref(files));
  ASSERT_TRUE(first->ok) << first->listing;
  files.reads = 0;
  EXPECT_EQ(cache.Compile(key, std::ref(files)), first);
  EXPECT_EQ(files.reads, 1) << "the include is read again to compare";

  files.texts["shaders/colour.h"] = "#define RED 0.75\n";
  auto edited = cache.Compile(key, std::ref(files));
  EXPECT_EQ(cache.compilesRun(), 2u);
  EXPECT_NE(edited->shader.glsl, first->shader.glsl);
  EXPECT_NE(edited->shader.glsl.find("0.75"), std::string::npos) << edited->shader.glsl;

  files.texts.erase("shaders/colour.h");
  auto missing = cache.Compile(key, std::ref(files));
  EXPECT_FALSE(missing->ok);
  EXPECT_NE(missing->listing.find("cannot open include file 'colour.h'"), std::string::npos)
      << missing->listing;
  files.texts["shaders/colour.h"] = "#define RED 0.75\n";
  EXPECT_EQ(cache.Compile(key, std::ref(files)), edited) << "the earlier text is known again";
  EXPECT_EQ(cache.compilesRun(), 3u);
}

// Every key hashes alike: lookups still find each program's own result.
TEST(CompileCacheTest, AHashCollisionNeverReturnsAnotherProgram) {
  FakeFiles files;
  CompileCache cache([](const CompileKey&) { return std::size_t{7}; });
  const std::vector<std::string> reds = {"0.123", "0.456", "0.789"};
  for (int round = 0; round < 2; ++round) {
    for (const std::string& red : reds) {
      auto result = cache.Compile(Key(Program(red)), std::ref(files));
      ASSERT_TRUE(result->ok) << result->listing;
      EXPECT_NE(result->shader.glsl.find(red), std::string::npos) << red << result->shader.glsl;
      for (const std::string& other : reds) {
        if (other != red) {
          EXPECT_EQ(result->shader.glsl.find(other), std::string::npos);
        }
      }
    }
  }
  EXPECT_EQ(cache.compilesRun(), reds.size()) << "the second round reuses all three";
}

// A few entries per file name and a few in all, the least recently used going first.
TEST(CompileCacheTest, EntriesAreBoundedPerNameAndInAllLeastRecentlyUsedFirst) {
  FakeFiles files;
  CompileCache cache(quenvail::cg::HashOf, 2, 3);
  auto compile = [&](const std::string& red, const std::string& name = "main.cg") {
    const std::uint64_t before = cache.compilesRun();
    cache.Compile(Key(Program(red), name), std::ref(files));
    return cache.compilesRun() != before;  // true: compiled, false: reused
  };
  EXPECT_TRUE(compile("0.1"));
  EXPECT_TRUE(compile("0.2"));
  EXPECT_FALSE(compile("0.1"));  // now the most recent of the name
  EXPECT_TRUE(compile("0.3"));   // the name's third: 0.2 goes
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(compile("0.1"));
  EXPECT_TRUE(compile("0.2"));
  EXPECT_TRUE(compile("0.1", "b.cg"));
  EXPECT_TRUE(compile("0.1", "c.cg"));  // past three in all: the oldest goes
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_FALSE(compile("0.1", "b.cg"));

  for (int i = 0; i < 100; ++i) compile("0." + std::to_string(i + 10));
  EXPECT_EQ(cache.size(), 3u) << "a text that changes in every compile does not grow it";
}

}  // namespace
}  // namespace demo_test
