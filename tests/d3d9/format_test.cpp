// The format table and its GL reading agree: every format and declaration type the runtime
// reports as supported has a GL reading, and none other does, so the device never accepts a
// format it cannot upload nor refuses one it could.
#include <gtest/gtest.h>

#include <d3d9.h>

#include "gl/gl_texture.h"
#include "gl/vertex_array.h"
#include "quenvail/d3d9_format.h"

namespace {

using quenvail::d3d9::BytesPerPixel;
using quenvail::d3d9::DeclTypeSize;
using quenvail::d3d9::FullChainLength;
using quenvail::d3d9::LevelExtent;

TEST(FormatTable, EveryTextureFormatItSupportsHasAGLReadingAndNoOtherHas) {
  std::vector<D3DFORMAT> formats;
  for (int f = 0; f < 256; ++f) formats.push_back(static_cast<D3DFORMAT>(f));
  for (D3DFORMAT fourCC : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) formats.push_back(fourCC);
  int supported = 0;
  for (D3DFORMAT format : formats) {
    const bool inTable = BytesPerPixel(format) != 0;
    const bool inGL = quenvail::d3d9::gl::TextureFormatOf(format).internalFormat != 0;
    EXPECT_EQ(inTable, inGL) << "format " << format;
    supported += inTable;
  }
  EXPECT_EQ(supported, 11);
}

TEST(FormatTable, EveryDeclarationTypeItSupportsHasAGLReadingAndNoOtherHas) {
  for (int type = 0; type <= D3DDECLTYPE_UNUSED; ++type) {
    const UINT size = DeclTypeSize(static_cast<BYTE>(type));
    const bool glReads = quenvail::d3d9::gl::AttributeSizeOf(static_cast<BYTE>(type)) != 0;
    EXPECT_EQ(size != 0, glReads) << "type " << type;
  }
  EXPECT_EQ(DeclTypeSize(D3DDECLTYPE_FLOAT3), 12u);
  EXPECT_EQ(DeclTypeSize(D3DDECLTYPE_SHORT4N), 8u);
  EXPECT_EQ(DeclTypeSize(D3DDECLTYPE_D3DCOLOR), 4u);
}

TEST(FormatTable, MipChainsHalveEachSideDownToOne) {
  struct Case {
    UINT width, height, levels;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{256, 256, 9}, Case{640, 480, 10}, Case{1, 300, 9},
                        Case{16384, 1, 15}}) {
    EXPECT_EQ(FullChainLength(c.width, c.height), c.levels) << c.width << "x" << c.height;
    EXPECT_EQ(LevelExtent(c.width, c.levels - 1) | LevelExtent(c.height, c.levels - 1), 1u);
  }
  EXPECT_EQ(LevelExtent(640, 3), 80u);
  EXPECT_EQ(LevelExtent(480, 9), 1u);
  EXPECT_EQ(LevelExtent(5, 40), 1u);  // past the last level, still 1
}

}  // namespace
