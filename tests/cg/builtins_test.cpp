// The library table's own rules, checked over every entry, so a lookup form added later cannot
// miss them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "builtins.h"

namespace {

using quenvail::cgc::BuiltinCount;
using quenvail::cgc::GetBuiltin;
using quenvail::cgc::HelperText;

// The GLSL an entry writes, its helper's text included.
std::string Written(const quenvail::cgc::BuiltinInfo& info) {
  std::string text(info.glsl);
  if (info.helper >= 0) text += HelperText(info.helper);
  return text;
}

// Every lookup that samples at float coordinates (all but the integer fetch and the size
// queries) reads them through qv_nonan, which keeps a NaN coordinate from the driver.
TEST(CgLibrary, EveryFilteredLookupChecksItsCoordinatesForNan) {
  std::set<std::string, std::less<>> checked;
  for (int id = 0; id < BuiltinCount(); ++id) {
    const quenvail::cgc::BuiltinInfo& info = GetBuiltin(id);
    const std::string_view name = info.name;
    if (!name.starts_with("tex") || name.ends_with("fetch") || name.ends_with("size")) continue;
    checked.emplace(name);
    EXPECT_NE(Written(info).find("qv_nonan("), std::string::npos) << name << ": " << info.glsl;
    EXPECT_TRUE(info.needsNoNan) << name << ": " << info.glsl;
  }
  // The rule reached every kind in every filtered form.
  for (std::string_view kind : {"1D", "2D", "3D", "CUBE", "RECT"}) {
    for (std::string_view form : {"", "proj", "lod", "bias", "grad"}) {
      const std::string lookup = "tex" + std::string(kind) + std::string(form);
      if (lookup == "texRECTgrad") continue;  // a rect lookup takes derivatives as texRECT
      EXPECT_TRUE(checked.contains(lookup)) << lookup;
    }
  }
}

}  // namespace
