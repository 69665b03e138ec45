// The compiler's bounds agree with each other and say what they are: a file the reader takes
// is never refused for its length in tokens, a refusal is one error at its place, and deep
// call chains and parentheses behave alike in every build type.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cg_support.h"
#include "preprocess.h"

namespace {

using cgtest::Profile;
using quenvail::cgc::PreprocessLimits;

// The listing's error lines.
int ErrorCount(const std::string& listing) {
  int count = 0;
  for (std::size_t at = listing.find(": error: "); at != std::string::npos;
       at = listing.find(": error: ", at + 1))
    ++count;
  return count;
}

// A chain of calls as long as a program may be is walked without the stack, so every build
// type compiles it alike; recursion at its end is still found.
TEST(CgReachability, TenThousandChainedCallsCompile) {
  constexpr int kLength = 10000;
  std::string source = "float f0(float x) { return x + 1; }\n";
  for (int i = 1; i < kLength; ++i)
    source += "float f" + std::to_string(i) + "(float x) { return f" + std::to_string(i - 1) +
              "(x) + 1; }\n";
  std::string entry = "float4 main() : COLOR { return f" + std::to_string(kLength - 1) + "(0); }\n";
  cgtest::CompileResult result = cgtest::Compile(source + entry, Profile::PS_3_0);
  ASSERT_TRUE(result.ok) << result.listing.substr(0, 500);
  EXPECT_NE(result.shader.glsl.find("float f0(float x)"), std::string::npos);
  EXPECT_LT(result.shader.glsl.find("float f0(float x)"),
            result.shader.glsl.find("float f1(float x)"));

  std::string recursive = "float f0(float x);\n" + source.substr(source.find('\n') + 1) +
                          "float f0(float x) { return f" + std::to_string(kLength - 1) + "(x); }\n";
  result = cgtest::Compile(recursive + entry, Profile::PS_3_0);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.listing.find("error: recursive call of '"), std::string::npos)
      << result.listing.substr(0, 500);
}

// Dense code up to the file limit: the token bound never refuses it.
TEST(CgLimits, AFileUnderTheSizeLimitIsNeverRefusedForItsTokens) {
  const std::string entry = "float4 main() : COLOR { return f0(1); }\n";
  std::string source;
  for (int i = 0; source.size() + 64 + entry.size() < PreprocessLimits::kMaxFileBytes; ++i)
    source += "float f" + std::to_string(i) + "(float a){return a*a+a-a/a*a+a-a*a+a;}\n";
  source += entry;
  ASSERT_LE(source.size(), PreprocessLimits::kMaxFileBytes);
  cgtest::CompileResult result = cgtest::Compile(source, Profile::PS_3_0);
  EXPECT_TRUE(result.ok) << result.listing.substr(0, 500);

  // One byte more than a file may hold: one error, for the whole file.
  result = cgtest::Compile(std::string(PreprocessLimits::kMaxFileBytes + 1, ' '), Profile::PS_3_0);
  EXPECT_EQ(result.listing,
            "test.cg(1) : error: source file 'test.cg' is too large: a file holds "
            "at most 1048576 bytes\n");
}

// Included files can bring more tokens than one file holds: one error, which says why.
TEST(CgLimits, TooManyTokensIsOneErrorThatSaysWhy) {
  quenvail::cgc::CompileRequest request;
  request.fileName = "test.cg";
  request.profile = Profile::PS_3_0;
  request.source = "#include \"a.cg\"\n#include \"b.cg\"\nfloat4 main() : COLOR { return 0; }\n";
  std::string tokens;  // a token per byte
  while (tokens.size() < 700000) tokens += "x,";
  request.readFile = [&](const std::string&) { return std::optional<std::string>(tokens); };
  quenvail::cgc::CompileResult result = quenvail::cgc::Compile(request);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(ErrorCount(result.listing), 1) << result.listing.substr(0, 500);
  EXPECT_NE(result.listing.find(": error: program too large after preprocessing: more than 1048576 "
                                "tokens with its included files and macro expansions\n"),
            std::string::npos)
      << result.listing.substr(0, 500);
}

// 128 levels of parentheses (of groups or calls) compile; the next is refused where it opens.
TEST(CgLimits, ParenthesesNestUpToTheirBound) {
  auto nested = [](int levels, const char* open) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += "1";
    text += std::string(static_cast<std::size_t>(levels), ')');
    return "float4 main() : COLOR {\n  return " + text + ";\n}\n";
  };
  for (const char* open : {"(", "abs("}) {
    cgtest::CompileResult result = cgtest::Compile(nested(128, open), Profile::PS_3_0);
    EXPECT_TRUE(result.ok) << open << "\n" << result.listing;
    EXPECT_EQ(cgtest::GlslangErrors(result.shader), "");
    result = cgtest::Compile(nested(129, open), Profile::PS_3_0);
    // At the 129th '(': after "  return " and 128 openings, the last character of the next.
    std::size_t width = std::string(open).size();
    std::string column = std::to_string(10 + 128 * width + width - 1);
    EXPECT_EQ(result.listing, "test.cg(2," + column +
                                  ") : error: expression nested too deeply: "
                                  "more than 128 levels of parentheses\n");
  }
}

}  // namespace
