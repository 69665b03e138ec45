#include "quenvail/cgc/diagnostics.h"

#include <gtest/gtest.h>

#include "front_support.h"
#include "quenvail/cgc/compiler.h"

namespace quenvail::cgc {
namespace {

TEST(DiagnosticsTest, FormatsErrorsAndWarningsInOrder) {
  Diagnostics diagnostics;
  std::uint32_t main = diagnostics.AddFile("shaders/main.cg");
  std::uint32_t header = diagnostics.AddFile("shaders/common.h");
  EXPECT_EQ(diagnostics.AddFile("shaders/main.cg"), main);  // same name, same id
  EXPECT_NE(header, main);
  diagnostics.Warning({header, 3}, "vector truncated");
  EXPECT_FALSE(diagnostics.HasErrors());
  diagnostics.Error({main, 12}, "undefined variable 'foo'");
  EXPECT_TRUE(diagnostics.HasErrors());
  EXPECT_EQ(diagnostics.ErrorCount(), 1u);
  EXPECT_EQ(diagnostics.Listing(),
            "shaders/common.h(3) : warning: vector truncated\n"
            "shaders/main.cg(12) : error: undefined variable 'foo'\n");
  EXPECT_EQ(diagnostics.FileName(99), "<unknown>");
}

// Each style with and without a column; the column is left out where it is 0 (no token applies).
TEST(DiagnosticsTest, FormatsLocationsInEachStyle) {
  struct Case {
    SourceLocation at;
    Severity severity;
    DiagnosticStyle style;
    const char* line;
  };
  const Case cases[] = {
      {{0, 7, 12}, Severity::Error, DiagnosticStyle::Cg, "dir/a.cg(7,12) : error: bad"},
      {{0, 7, 0}, Severity::Error, DiagnosticStyle::Cg, "dir/a.cg(7) : error: bad"},
      {{0, 7, 12}, Severity::Warning, DiagnosticStyle::Cg, "dir/a.cg(7,12) : warning: bad"},
      {{0, 7, 12}, Severity::Error, DiagnosticStyle::Gcc, "dir/a.cg:7:12: error: bad"},
      {{0, 7, 0}, Severity::Error, DiagnosticStyle::Gcc, "dir/a.cg:7: error: bad"},
      {{0, 7, 3}, Severity::Warning, DiagnosticStyle::Gcc, "dir/a.cg:7:3: warning: bad"},
      // Line 0: about the whole file.
      {{0, 0, 0}, Severity::Error, DiagnosticStyle::Gcc, "dir/a.cg: error: bad"},
      {{0, 0, 0}, Severity::Error, DiagnosticStyle::Cg, "dir/a.cg : error: bad"},
  };
  for (const Case& c : cases) {
    Diagnostics diagnostics;
    diagnostics.AddFile("dir/a.cg");
    if (c.severity == Severity::Error) {
      diagnostics.Error(c.at, "bad");
    } else {
      diagnostics.Warning(c.at, "bad");
    }
    EXPECT_EQ(diagnostics.Format(diagnostics.Entries()[0], c.style), c.line);
    EXPECT_EQ(diagnostics.Listing(c.style), std::string(c.line) + "\n");
  }
}

// The request's style decides the listing's form; lines are counted under every line end.
TEST(DiagnosticsTest, CompileListsInTheRequestedStyle) {
  struct Case {
    const char* source;
    DiagnosticStyle style;
    bool ok;
    const char* listing;
  };
  const char* kUndefined = "float4 main() : COLOR {\n  return nothing;\n}";
  const char* kTruncation =
      "float4 main(float4 c : COLOR0) : COLOR {\n  float3 t = c;\n  return t.xyzz;\n}";
  const Case cases[] = {
      {kUndefined, DiagnosticStyle::Cg, false,
       "main.cg(2,10) : error: undefined variable 'nothing'\n"},
      {kUndefined, DiagnosticStyle::Gcc, false,
       "main.cg:2:10: error: undefined variable 'nothing'\n"},
      {kTruncation, DiagnosticStyle::Gcc, true,
       "main.cg:2:14: warning: implicit truncation of 'float4' to 'float3'\n"},
      {"float4 other() : COLOR { return 0; }", DiagnosticStyle::Gcc, false,
       "main.cg:1: error: 'main' not found\n"},
      {"float4 main() : COLOR {\n  return 1\n}", DiagnosticStyle::Gcc, false,
       "main.cg:2:11: error: expected ';' after return statement\n"},
      // CR only, CRLF and a mix: the error stays on line 3, and a // comment ends at its line.
      {"float4 main() : COLOR { // a\r\r  return nothing;\r}", DiagnosticStyle::Cg, false,
       "main.cg(3,10) : error: undefined variable 'nothing'\n"},
      {"float4 main() : COLOR { // a\r\n\r\n  return nothing;\r\n}\r\n", DiagnosticStyle::Cg, false,
       "main.cg(3,10) : error: undefined variable 'nothing'\n"},
      {"float4 main() : COLOR { // a\r\n\r  return nothing;\n}", DiagnosticStyle::Cg, false,
       "main.cg(3,10) : error: undefined variable 'nothing'\n"},
      {"float4 main() : COLOR {\r  // a comment\r  return 1;\r}\r", DiagnosticStyle::Cg, true, ""},
  };
  for (const Case& c : cases) {
    CompileRequest request = testing::Request(c.source);
    request.profile = Profile::PS_3_0;
    request.diagnosticStyle = c.style;
    CompileResult result = Compile(request);
    EXPECT_EQ(result.ok, c.ok) << c.source;
    EXPECT_EQ(result.listing, c.listing) << c.source;
  }
}

// A location keeps file ids and columns in 16 bits each: names past the file table's capacity
// share one id listed by a name of its own (never another file's), and columns saturate.
TEST(DiagnosticsTest, CapsFileIdsAndColumns) {
  Diagnostics diagnostics;
  for (std::size_t i = 0; i < Diagnostics::kMaxFiles; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    ASSERT_EQ(diagnostics.AddFile(name), i);
  }
  const std::uint32_t overflow = diagnostics.AddFile("late.cg");
  EXPECT_EQ(overflow, SourceLocation::kMaxFile);
  EXPECT_EQ(diagnostics.AddFile("later.cg"), overflow);
  EXPECT_EQ(diagnostics.AddFile("f7"), 7u);  // known names keep their ids
  diagnostics.Error({overflow, 4, 2}, "bad");
  diagnostics.Error({7, 5, 100000}, "bad");
  EXPECT_EQ(diagnostics.Listing(), std::string(Diagnostics::kOverflowFileName) +
                                       "(4,2) : error: bad\n"
                                       "f7(5,65535) : error: bad\n");
}

// The same caps as a user meets them: #line names past the table's capacity and an error far
// along a very long line.
TEST(DiagnosticsTest, CompileListsCappedLocations) {
  // Three-letter names keep the source under the preprocessor's size limit for one file.
  std::string manyNames;
  for (std::size_t i = 0; i <= Diagnostics::kMaxFiles; ++i) {
    manyNames += "#line 1\"";
    for (std::size_t n = i, letter = 0; letter < 3; ++letter, n /= 52) {
      manyNames += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 52];
    }
    manyNames += "\"\n";
  }
  const std::string padding(70000, ' ');
  struct Case {
    std::string source;
    std::string listing;
  };
  const Case cases[] = {
      {manyNames + "float4 main() : COLOR { return nothing; }",
       std::string(Diagnostics::kOverflowFileName) +
           "(1,32) : error: undefined variable 'nothing'\n"},
      {"float4 main() : COLOR {" + padding + "return nothing; }",
       "main.cg(1,65535) : error: undefined variable 'nothing'\n"},
      {"float4 main() : COLOR {\n  return nothing;" + padding + "\n}",
       "main.cg(2,10) : error: undefined variable 'nothing'\n"},
      {"float4 main() : COLOR {\n" + padding + "return 1\n}",
       "main.cg(2,65535) : error: expected ';' after return statement\n"},
  };
  for (const Case& c : cases) {
    CompileRequest request = testing::Request(c.source);
    request.profile = Profile::PS_3_0;
    CompileResult result = Compile(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.listing, c.listing);
  }
}

TEST(DiagnosticsTest, StopsRecordingWhenFull) {
  Diagnostics diagnostics;
  std::uint32_t file = diagnostics.AddFile("a.cg");
  for (std::uint32_t line = 1; line <= 150; ++line) diagnostics.Error({file, line}, "bad");
  EXPECT_TRUE(diagnostics.Full());
  EXPECT_EQ(diagnostics.Entries().size(), Diagnostics::kMaxEntries);
  EXPECT_EQ(diagnostics.ErrorCount(), 150u);  // still counted
  const std::string listing = diagnostics.Listing();
  EXPECT_NE(listing.find("a.cg(100) : error: bad\n"), std::string::npos);
  EXPECT_EQ(listing.find("a.cg(101)"), std::string::npos);
  EXPECT_EQ(listing.substr(listing.size() - 35), "too many diagnostics; stopped here\n");
}

}  // namespace
}  // namespace quenvail::cgc
