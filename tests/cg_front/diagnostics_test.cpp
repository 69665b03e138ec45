#include "diagnostics.h"

#include <gtest/gtest.h>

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
      {{0, 0, 0}, Severity::Error, DiagnosticStyle::Gcc, "dir/a.cg:0: error: bad"},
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
