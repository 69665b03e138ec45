// The texture loader against a table of real and damaged files: every damaged one returns at
// once, makes no texture and is said in one line on standard error.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <d3dx9.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "d3d9_fixture.h"
#include "image_decode.h"
#include "image_file.h"
#include "image_files.h"
#include "temp_folder.h"

namespace d3d9_test {
namespace {

using quenvail::d3d9::LiveObjects;
using quenvail::d3d9::ObjectKind;

// A non-null marker that is compared but not dereferenced. Starting the out pointer at null could
// not tell a loader that leaves it alone from one that clears it on failure.
IDirect3DTexture9* const kUntouched = reinterpret_cast<IDirect3DTexture9*>(0x5A5A5A5A);

// Fixture for tests that go through the device. A test either hands its texture to owned_ or calls
// Release itself, not both, because the live-object counts checked here depend on it.
class TextureLoaderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
  }
  // Returns the full path, the same text the loader has to quote in its error line, so callers
  // pass the result on to ExpectRefused.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ + "/" + name;
    WriteFile(path, bytes);
    return path;
  }
  // Level 0 as 0xAARRGGBB words of a 32-bit texture.
  static std::vector<std::uint32_t> Level(IDirect3DTexture9* texture, UINT level) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    // EXPECT rather than ASSERT, because the fatal form needs a function returning void and this
    // one returns the pixels.
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint32_t> pixels;
    for (UINT y = 0; y < desc.Height; ++y) {
      // Pitch is in bytes and may be larger than Width * 4, so the step is made on a BYTE pointer
      // before the cast. Copying Width words then leaves row padding out of the result.
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<BYTE*>(locked.pBits) +
                                                               y * locked.Pitch);
      pixels.insert(pixels.end(), row, row + desc.Width);
    }
    texture->UnlockRect(level);
    return pixels;
  }
  // Has to stay above folder_: members are initialised in declaration order, and folder_ takes its
  // text from temp_.
  qvtest::TempFolder temp_{"qv_d3dx"};
  const std::string folder_ = temp_.path().string();
};

struct GoodCase {
  const char* name;
  BmpKind kind;
  bool checker;   // the 1-bit pattern instead of the six colours
  bool alpha;     // the file carries alpha
  // 0 asks for exact texels. The two 16-bit cases use 8, since a 5-bit channel has 32 levels lying
  // about 8 apart on the 0 to 255 scale.
  int tolerance;  // per channel, for depths below 8 bits a channel
};

class GoodBmpTest : public TextureLoaderTest, public ::testing::WithParamInterface<GoodCase> {};

// Writes a known picture in one BMP kind, loads it and compares texel by texel. Index i stands for
// column i % width of row i / width counted from the top, so a bottom-up file that is not turned
// over fails.
TEST_P(GoodBmpTest, LoadsSizeFormatAndTexelsTopRowFirst) {
  const GoodCase c = GetParam();
  const TestImage image = c.checker ? Checker() : c.alpha ? SixColoursWithAlpha() : SixColours();
  const std::string path = Write("image.bmp", MakeBmp(image, c.kind));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK);
  owned_.push_back(texture);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, static_cast<UINT>(image.width));
  EXPECT_EQ(desc.Height, static_cast<UINT>(image.height));
  EXPECT_EQ(desc.Format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  const std::vector<std::uint32_t> texels = Level(texture, 0);
  for (int i = 0; i < image.width * image.height; ++i) {
    // A file without alpha must load as opaque, so the expected word gets FF in its top byte even
    // where the texture format is X8R8G8B8 and that byte has no meaning for drawing.
    const std::uint32_t want = image.pixels[i] | (c.alpha ? 0 : 0xFF000000u);
    // The channels are compared one at a time because a tolerance on the whole word would be
    // useless: red off by 8 changes the word by 0x80000.
    for (int shift : {24, 16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>((texels[i] >> shift) & 0xFF),
                  static_cast<int>((want >> shift) & 0xFF), c.tolerance)
          << c.name << " texel " << i << std::hex << " got " << texels[i] << " want " << want;
    }
  }
}

// GoogleTest finds this by the argument's type and prints the case name in reports instead of the
// raw bytes of the struct, so it must stay in the same namespace as GoodCase.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// The lambda turns the case name into the test's suffix, so names must be unique and made of
// letters, digits and underscores. The 1-bit file takes the checker pattern because two palette
// entries cannot hold six colours.
INSTANTIATE_TEST_SUITE_P(
    Depths, GoodBmpTest,
    ::testing::Values(GoodCase{"rgb24", BmpKind::Rgb24, false, false, 0},
                      GoodCase{"rgb24_top_down", BmpKind::Rgb24TopDown, false, false, 0},
                      GoodCase{"core24", BmpKind::Core24, false, false, 0},
                      GoodCase{"rgb32", BmpKind::Rgb32, false, false, 0},
                      GoodCase{"alpha32", BmpKind::Alpha32, false, true, 0},
                      GoodCase{"rgb16", BmpKind::Rgb16, false, false, 8},
                      GoodCase{"bitfields565", BmpKind::BitFields565, false, false, 8},
                      GoodCase{"palette8", BmpKind::Palette8, false, false, 0},
                      GoodCase{"palette4", BmpKind::Palette4, false, false, 0},
                      GoodCase{"palette1", BmpKind::Palette1, true, false, 0},
                      GoodCase{"rle8", BmpKind::Rle8, false, false, 0},
                      GoodCase{"rle4", BmpKind::Rle4, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 9x5 pixels (so that every pass of an interlaced file holds some), alphas varying or opaque;
// grey when asked (red, green and blue equal).
TestImage Gradient(bool alpha, bool grey) {
  // In PNG's interlace scheme the second pass starts at column 4 and the third at row 4, so five
  // columns and five rows are the least that leave no pass empty.
  TestImage image{9, 5, {}};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) {
      // Red reaches 8 * 28 = 224 and green 4 * 60 = 240, so neither spills into its neighbour.
      // Alpha can reach 8 * 31 + 4 * 17 = 316 and needs the mask, which makes it 60.
      const std::uint32_t a = alpha ? (x * 31 + y * 17) & 0xFF : 0xFF, r = x * 28,
                          g = grey ? r : y * 60;
      // Pixel (8, 4) with alpha and colour comes out as 0x3CE0F040. Pixel (0, 0) is 0x00000040:
      // colour under zero alpha, which shows whether a loader multiplies by alpha or clears it.
      image.pixels.push_back(a << 24 | r << 16 | g << 8 | (grey ? r : 0x40));
    }
  }
  return image;
}

struct PngCase {
  const char* name;
  PngKind kind;
  TestImage image;
  // Has to agree with kind and image, because the expected texture format and the expected top
  // byte are both taken from it.
  bool alpha;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class GoodPngTest : public TextureLoaderTest, public ::testing::WithParamInterface<PngCase> {};

// The same round trip as for BMP but with no tolerance: PNG is lossless, and the 16-bit file too
// must come back to the 8-bit values it was made from.
TEST_P(GoodPngTest, LoadsEveryColourTypeDepthAndInterlace) {
  const PngCase& c = GetParam();
  const std::string path = Write("image.png", MakePng(c.image, c.kind));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK);
  owned_.push_back(texture);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, static_cast<UINT>(c.image.width));
  EXPECT_EQ(desc.Height, static_cast<UINT>(c.image.height));
  EXPECT_EQ(desc.Format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  const std::vector<std::uint32_t> texels = Level(texture, 0);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // The whole word is compared, so for files with alpha the colour beneath a transparent texel
    // counts as well.
    EXPECT_EQ(texels[i], c.image.pixels[i] | (c.alpha ? 0 : 0xFF000000u))
        << std::hex << "texel " << i;
  }
}

// Palette kinds take the six-colour pictures and the 1-bit grey one the checker, since those
// formats cannot hold a gradient's many colours. The interlaced case repeats the rgba8 picture, so
// a difference between the two points at the interlacing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GoodPngTest,
    ::testing::Values(
        PngCase{"rgb8", PngKind::Rgb8, Gradient(false, false), false},
        PngCase{"rgba8", PngKind::Rgba8, Gradient(true, false), true},
        PngCase{"grey8", PngKind::Grey8, Gradient(false, true), false},
        PngCase{"grey_alpha8", PngKind::GreyAlpha8, Gradient(true, true), true},
        PngCase{"palette8", PngKind::Palette8, SixColours(), false},
        PngCase{"palette_alpha8", PngKind::PaletteAlpha8, SixColoursWithAlpha(), true},
        PngCase{"rgb16", PngKind::Rgb16, Gradient(false, false), false},
        PngCase{"grey1", PngKind::Grey1, Checker(), false},
        PngCase{"rgba8_interlaced", PngKind::Rgba8Interlaced, Gradient(true, false), true}),
    [](const auto& info) { return std::string(info.param.name); });

// An odd-sized image shows how the chain rounds: sizes halve downwards and stop at 1, so 5x3 gives
// 2x1 and then 1x1.
TEST_F(TextureLoaderTest, FullBoxFilteredChainForANonSquareImage) {
  TestImage image{5, 3, {}};
  // Pixel i sits at column i % 5 of row i / 5, and its red is i * 16, at most 224. Constant blue
  // and alpha should come through the averaging unchanged.
  for (int i = 0; i < 15; ++i) image.pixels.push_back(0xFF000000u | (i * 16) << 16 | 0x40);
  const std::string path = Write("five.bmp", MakeBmp(image, BmpKind::Rgb24));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK);
  owned_.push_back(texture);
  ASSERT_EQ(texture->GetLevelCount(), 3u);  // 5x3, 2x1, 1x1
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(1, &desc);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 1u);
  // Level 1 texel 0 averages texels (0,0), (1,0), (0,1), (1,1): reds 0, 16, 80, 96.
  const std::vector<std::uint32_t> level1 = Level(texture, 1);
  // (0 + 16 + 80 + 96) / 4 = 48, which is 0x30, so the word is 0xFF300040. Picking a single texel
  // instead of averaging would give one of the four reds.
  EXPECT_EQ(level1[0], 0xFF000040u | 48u << 16);
}

// Keeps the two descriptions apart: the info structure tells what the file held, 24-bit without
// alpha, while the texture has the format and the level count the caller asked for.
TEST_F(TextureLoaderTest, ExtendedFormTakesMipCountFormatAndReportsTheSource) {
  const std::string path = Write("image.bmp", MakeBmp(SixColours(), BmpKind::Rgb24));
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  // The key is opaque green, alpha included, because a pixel from a file without alpha counts as
  // opaque. The requested format has an alpha channel so that the keyed texel can be stored as
  // transparent.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                         D3DX_DEFAULT, 0xFF00FF00, &info, nullptr, &texture),
            D3D_OK);
  owned_.push_back(texture);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  EXPECT_EQ(info.Width, 3u);
  EXPECT_EQ(info.Height, 2u);
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  const std::vector<std::uint32_t> texels = Level(texture, 0);
  EXPECT_EQ(texels[0], 0xFFFF0000u);
  EXPECT_EQ(texels[1], 0u);  // the colour key became transparent black
}

// A default-pool texture made without the dynamic usage cannot be locked, so the texels are
// checked by drawing them and reading the target back instead of through Level.
TEST_F(TextureLoaderTest, DefaultPoolTexturesAreFilledToo) {
  const std::string path = Write("image.bmp", MakeBmp(SixColours(), BmpKind::Rgb24));
  IDirect3DTexture9* texture = nullptr;
  // Width, height and level count are given as 0 here rather than D3DX_DEFAULT, so this call also
  // covers the other way of leaving them to the loader.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                         nullptr, &texture),
            D3D_OK);
  owned_.push_back(texture);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(LiveObjects(ObjectKind::Texture), 1);  // the staging copy is gone
  // Drawn with the fixed-function path: the top-left texel fills the top-left corner.
  struct Vertex {
    float x, y, z, u, v;
  };
  // No transform is set, so the corners are already clip coordinates and the two triangles cover
  // the whole target. Both run clockwise, which the default culling keeps, and v is 0 at the top.
  const Vertex quad[] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},   {1, -1, 0.5f, 1, 1},
                         {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}};
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  // Lighting is on by default, and these vertices carry no normals; with it left on the quad would
  // not show the plain texture colours.
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetTexture(0, texture);
  device_->BeginScene();
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex));
  device_->EndScene();
  const Image image = Read();
  EXPECT_EQ(image.At(2, 2), 0xFFFF0000u);
  // A second point, far to the right and below the first, expects a different colour, so a texture
  // filled with its first texel alone does not pass.
  EXPECT_EQ(image.At(61, 45), 0xFF804020u);
}

TEST_F(TextureLoaderTest, PngTgaAndJpegFiles) {
  const TestImage alpha = SixColoursWithAlpha();
  // ARGB8888 is a packed 32-bit format, so its words have the 0xAARRGGBB layout of the test image
  // and can be copied without conversion.
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888);
  // Two rows of three 4-byte texels make 24 bytes. One copy covers both rows because a 12-byte
  // pitch leaves no padding between them.
  std::memcpy(rgba->pixels, alpha.pixels.data(), 24);  // pitch 12
  ASSERT_EQ(IMG_SavePNG(rgba, (folder_ + "/alpha.png").c_str()), 0);
  // RGB24 has no alpha, so the half-transparent green 0x8000FF00 is expected back from opaque.png
  // as 0xFF00FF00.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_RGB24, 0);
  ASSERT_EQ(IMG_SavePNG(rgb, (folder_ + "/opaque.png").c_str()), 0);
  // JPEG is lossy and may store colour at a lower resolution than brightness, so a single flat
  // colour is used: it comes back to within a few steps, where six one-pixel colours would not.
  SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 0x30, 0x90, 0xE0));
  ASSERT_EQ(IMG_SaveJPG(flat, (folder_ + "/flat.jpg").c_str(), 100), 0);
  SDL_FreeSurface(flat);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(rgba);
  Write("alpha.tga", MakeTga(alpha, 32));
  Write("opaque.tga", MakeTga(SixColours(), 24));

  struct Case {
    const char* file;
    D3DFORMAT format;
    D3DXIMAGE_FILEFORMAT type;
    std::uint32_t topLeft;
    std::uint32_t second;
  };
  // Each picture appears with and without alpha, so the chosen texture format must follow the
  // file's contents and not just its type. The second texel is where the two differ.
  const Case cases[] = {
      {"alpha.png", D3DFMT_A8R8G8B8, D3DXIFF_PNG, 0xFFFF0000, 0x8000FF00},
      {"opaque.png", D3DFMT_X8R8G8B8, D3DXIFF_PNG, 0xFFFF0000, 0xFF00FF00},
      {"alpha.tga", D3DFMT_A8R8G8B8, D3DXIFF_TGA, 0xFFFF0000, 0x8000FF00},
      {"opaque.tga", D3DFMT_X8R8G8B8, D3DXIFF_TGA, 0xFFFF0000, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(
        D3DXCreateTextureFromFileExA(device_, (folder_ + "/" + c.file).c_str(), D3DX_DEFAULT,
                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture),
        D3D_OK)
        << c.file;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.format) << c.file;
    EXPECT_EQ(info.ImageFileFormat, c.type) << c.file;
    const std::vector<std::uint32_t> texels = Level(texture, 0);
    EXPECT_EQ(texels[0], c.topLeft) << c.file;
    EXPECT_EQ(texels[1], c.second) << c.file;
    // Released inside the loop because the next turn starts with a fresh null pointer and would
    // lose this one.
    texture->Release();
  }

  IDirect3DTexture9* jpeg = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, (folder_ + "/flat.jpg").c_str(), &jpeg), D3D_OK);
  D3DSURFACE_DESC desc{};
  jpeg->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  // 16, 8, 4, 2 and 1 make five levels.
  EXPECT_EQ(jpeg->GetLevelCount(), 5u);
  // Index 17 in rows of 16 is the texel at column 1 of row 1.
  const std::uint32_t p = Level(jpeg, 0)[17];
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x30, 4);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x90, 4);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xE0, 4);
  jpeg->Release();
}

// A copy of the bytes with a little-endian field changed.
Bytes Patched(Bytes b, std::size_t at, std::uint32_t value, int bytes = 4) {
  // Writes the low byte first: 99 at offset 14 becomes 63 00 00 00 in hex. The caller must keep at
  // + bytes within the buffer, as the indexing is unchecked. The copy is taken by value, so the
  // input stays whole.
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return b;
}

// The whole file is 78 bytes: 54 of headers and two rows of 9 colour bytes padded to 12.
// Truncated(78) is therefore the undamaged file that several cases patch, and a larger number
// would append zeros.
Bytes Truncated(std::size_t keep) {
  Bytes b = MakeBmp(SixColours(), BmpKind::Rgb24);
  b.resize(keep);
  return b;
}

Bytes WrongMagic() {
  Bytes b = MakeBmp(SixColours(), BmpKind::Rgb24);
  // The two signature letters change places and nothing else is altered, so the refusal can come
  // from the signature alone.
  b[0] = 'M';
  b[1] = 'B';
  return b;
}

Bytes Garbage() {
  // The fixed seed gives the same 300 bytes on every platform, as the standard defines this
  // generator's output. After a change of seed, check that the bytes still match no known type,
  // since a TGA is recognised by its header fields alone.
  std::mt19937 random(7);
  Bytes b(300);
  for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
  return b;
}

// A PNG signature and an IHDR claiming side x side pixels, with its CRC right or not.
Bytes PngHeader(std::uint32_t side, bool rightCrc) {
  // The signature takes 8 bytes and the chunk length, 13, takes 4, so the chunk's type starts at
  // index 12.
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int field = 0; field < 2; ++field) {
    // PNG numbers are stored high byte first: 100000 is written as 00 01 86 A0.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(side >> (24 - 8 * i)));
  }
  b.insert(b.end(), {8, 6, 0, 0, 0});
  // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from index
  // 12. No image data follows, so a huge size has to be refused from the header alone.
  const std::uint32_t crc = rightCrc ? Crc32(&b[12], 17) : 0;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
  return b;
}

// 0xEA60 is 60000, given once for the height and once for the width. Just 200 bytes follow through
// with that claim, so the size must be refused before memory for the picture is requested or scan
// data is looked for.
Bytes HugeJpeg() {
  // clang-format off
  // Start of image, a JFIF block, then a baseline frame header claiming 60000 x 60000.
  static constexpr std::uint8_t kHeader[] = {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
      0xFF, 0xC0, 0x00, 0x11, 0x08, 0xEA, 0x60, 0xEA, 0x60, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  // clang-format on
  Bytes b(200, 0);
  std::copy(std::begin(kHeader), std::end(kHeader), b.begin());
  return b;
}

Bytes DamagedRle() {
  // RLE8 runs far past the row's end and a delta jumping out of the image.
  Bytes b = MakeBmp(SixColours(), BmpKind::Rle8);
  // The last ten bytes are overwritten, so the file keeps its length and its headers.
  const std::size_t data = b.size() - 10;
  // Taken in pairs: 255 pixels of colour 1 and 255 of colour 2 on a row 3 wide, then the escape 0,
  // 2 moving 200 across and 200 along the rows, then 0, 1 for the end of the bitmap.
  const Bytes runs = {255, 1, 255, 2, 0, 2, 200, 200, 0, 1};
  std::copy(runs.begin(), runs.end(), b.begin() + static_cast<std::ptrdiff_t>(data));
  return b;
}

// A JPEG's start and a 257x257 frame header whose length runs past the end, then (with no
// zero byte before it) an SVG picture: a loader that goes by content, as SDL2_image's typed
// entry does, draws the SVG instead of refusing the JPEG.
Bytes JpegStartThenSvg() {
  // The frame's length field is 0x7FFF, or 32767, far more than the file holds. Its size, 0x0101
  // or 257 each way, is within the limits, so the refusal cannot come from the size check.
  Bytes b = {0xFF, 0xD8, 0xFF, 0xC2, 0x7F, 0xFF, 0x08, 0x01, 0x01, 0x01, 0x01, 0x03};
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
      "<rect width='4' height='4' fill='red'/></svg>";
  b.insert(b.end(), svg.begin(), svg.end());
  return b;
}

// Found by the fuzzer: the same start and "<svg" in reach, which once sent the file to the
// SVG loader (leaking there).
Bytes FuzzedJpegStartWithSvgTag() {
  Bytes b(44, 0x01);
  // As a frame header this claims length 0x8C89, or 35977, in a 44-byte file, with height 0x0101
  // and width 0x013C, whose low byte is the '<'. Both sides are within the limits, so a size check
  // does not stop it.
  const std::uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xC2, 0x8C, 0x89, 0x01,
                                0x01, 0x01, 0x01, '<',  's',  'v',  'g'};
  std::copy(std::begin(start), std::end(start), b.begin());
  b[41] = 0xBE;
  return b;
}

Bytes JpegWithoutFrame() {
  Bytes b = HugeJpeg();
  // Index 20 holds the marker's FF, so only its code changes. The length 0x0011 stays, and a
  // reader can skip the block as usual and then finds zeros instead of a frame.
  b[21] = 0xFE;  // the frame header becomes a comment
  return b;
}

// Ends the test process when a load does not return in time, so that a hang fails the suite
// at once rather than at the harness's timeout; `unblock` may free the load instead (true
// when it did).
class Watchdog {
 public:
  // Construction starts the clock and destruction stops it, so the guarded call goes in the same
  // scope. With no unblock given, a timeout ends the process.
  explicit Watchdog(std::function<bool()> unblock = {},
                    std::chrono::seconds limit = std::chrono::seconds(5))
      : thread_([this, unblock, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          // Waiting on the flag, not the bare signal, covers a load that finishes before this
          // thread starts to wait, and ignores spurious wake-ups.
          if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
          // Set before unblock runs, so that when the freed load returns, Fired() already reports
          // the hang.
          fired_ = true;
          if (unblock && unblock()) return;
          // Goes to standard output because Load captures standard error while the watchdog runs,
          // and the captured text would be lost with the process.
          std::printf("the image load did not return within %lld s\n",
                      static_cast<long long>(limit.count()));
          std::fflush(stdout);
          // _Exit runs no destructors or exit handlers, which could wait on the stuck load. It
          // need not flush streams either, hence the fflush before it.
          std::_Exit(1);
        }) {}
  ~Watchdog() {
    {
      // The inner scope releases the lock before the join. Holding it would deadlock, since the
      // waiting thread must take the mutex again to see finished_ and leave.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  // The thread holds this object's address, so a copy would have no thread of its own to watch
  // with.
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool Fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  // Atomic because Fired() reads it from the test's thread without taking the mutex.
  std::atomic<bool> fired_{false};
  // Declared last so that the mutex, the condition and both flags are initialised before the
  // thread that uses them starts.
  std::thread thread_;
};

// A FIFO reader blocked in open() is freed by a writer that opens and closes the other end.
bool FreeFifoReader(const std::string& path) {
  // Without O_NONBLOCK this open would itself wait for a reader. With it, a FIFO that has no
  // reader makes the call fail, and the watchdog then ends the process.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// After Load, texture is either a real one that the caller must release or still kUntouched, so
// test result before using it.
struct Outcome {
  HRESULT result = E_FAIL;
  IDirect3DTexture9* texture = nullptr;
  std::string err;  // standard error during the load
  bool hung = false;
};

// Checks a refused load: no texture, the caller's pointer untouched, and exactly one line on
// standard error naming the file and containing the reason.
void ExpectRefused(const Outcome& outcome, const std::string& path, const std::string& reason) {
  EXPECT_FALSE(outcome.hung) << "the load blocked";
  EXPECT_TRUE(FAILED(outcome.result));
  EXPECT_EQ(outcome.texture, kUntouched);
  // Counts live textures, not just this load's, so a test must release what it loaded earlier
  // before calling this.
  EXPECT_EQ(LiveObjects(ObjectKind::Texture), 0);
  const std::string head = "D3DX: cannot load the image '" + path + "': ";
  EXPECT_EQ(outcome.err.substr(0, head.size()), head) << outcome.err.substr(0, 400);
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
      << outcome.err.substr(0, 400);
  // An empty reason is found in any text, so passing "" checks the form of the line and leaves its
  // wording open.
  EXPECT_NE(outcome.err.find(reason), std::string::npos) << outcome.err.substr(0, 400);
}

class DamagedImageTest : public TextureLoaderTest {
 protected:
  Outcome Load(const std::string& path, std::function<bool()> unblock = {}) {
    Outcome outcome;
    outcome.texture = kUntouched;
    // Capture begins before the load and ends after the watchdog is gone. A capture has to be
    // collected before the next starts, which is why nothing returns early in between.
    testing::internal::CaptureStderr();
    {
      Watchdog watchdog(std::move(unblock));
      outcome.result = D3DXCreateTextureFromFileA(device_, path.c_str(), &outcome.texture);
      // Read while the watchdog still exists, and after the load has returned.
      outcome.hung = watchdog.Fired();
    }
    outcome.err = testing::internal::GetCapturedStderr();
    return outcome;
  }
  // Loads each prefix of the file's bytes, from none to all but the last.
  template <typename Check>
  void ForEachTruncation(const Bytes& whole, Check check) {
    // Starts with the empty file and stops one byte short of the whole, so the check may expect
    // damage at every length.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE("truncated to " + std::to_string(length) + " of " +
                   std::to_string(whole.size()));
      // The name ends in .bmp whatever the format of the bytes, so the extension gives the loader
      // no help with PNG, JPEG or TGA input.
      const std::string path = Write(
          "image.bmp", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
      check(Load(path), path);
      // One bad length is enough: going on would repeat the same failure for perhaps thousands of
      // lengths.
      if (HasFailure()) return;
    }
  }
  // A 40x30 picture of noise saved by SDL2_image (a few kilobytes, so that a cut can fall in
  // every part of the file).
  std::string SavedByLibrary(const char* name, bool jpeg) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 24, SDL_PIXELFORMAT_RGB24);
    std::mt19937 random(11);
    for (int y = 0; y < surface->h; ++y) {
      auto* row = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
      // The largest sum is 63 + 119 = 182, so it fits a byte. The random part keeps the compressed
      // file from shrinking to almost nothing, and the fixed seed makes it repeatable.
      for (int x = 0; x < surface->w * 3; ++x)
        row[x] = static_cast<std::uint8_t>(random() % 64 + x);
    }
    const std::string path = folder_ + "/" + name;
    const int saved =
        jpeg ? IMG_SaveJPG(surface, path.c_str(), 90) : IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    EXPECT_EQ(saved, 0);
    return path;
  }
  static Bytes ReadAll(const std::string& path) {
    // Binary mode and the raw buffer iterator keep every byte, whitespace included. A file that
    // does not open yields an empty result, so callers that need data must check for it.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
};

enum class Special { None, Missing, Directory, Fifo, DevZero, OverLimit };

// bytes is used with Special::None alone; the other kinds build what stands at the path
// themselves.
struct BadCase {
  const char* name;
  Bytes bytes;
  std::string reason;  // part of the one line said on standard error
  Special special = Special::None;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadFileTest : public DamagedImageTest, public ::testing::WithParamInterface<BadCase> {};

// Puts one damaged file, or something that is not a file, at a fixed path, loads it and leaves the
// checks to ExpectRefused.
TEST_P(BadFileTest, MakesNoTextureLeavesThePointerAndSaysWhyOnce) {
  const BadCase& c = GetParam();
  const std::string path = folder_ + "/image.bmp";
  switch (c.special) {
    case Special::None: Write("image.bmp", c.bytes); break;
    case Special::Missing: break;
    case Special::Directory: ASSERT_TRUE(std::filesystem::create_directory(path)); break;
    case Special::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    // The link's target never reaches an end, so a loader that reads until end of file would not
    // return. The expected reason names the target's kind, which means the link has to be
    // followed.
    case Special::DevZero: std::filesystem::create_symlink("/dev/zero", path); break;
    case Special::OverLimit:  // sparse: no disk space taken
      // Starts from a good picture and grows it to one byte over the limit, so that the length is
      // the sole ground for refusal.
      Write("image.bmp", MakeBmp(SixColours(), BmpKind::Rgb24));
      std::filesystem::resize_file(path, quenvail::d3dx::kMaxImageFileBytes + 1);
      break;
  }
  // A loader that blocks opening the FIFO is freed by the callback and shows up as an ordinary
  // failed check through hung, instead of ending the whole run.
  ExpectRefused(Load(path, [&] { return FreeFifoReader(path); }), path, c.reason);
}

constexpr const char* kUnknown = "not a BMP, PNG, JPEG or TGA image";
// Both bounds apply together: 16777216 is 4096 * 4096, so an image 8192 wide may be 2048 high.
// 4097x4096 passes the side limit yet is 4096 pixels over the total.
const std::string kLargest = "8192x8192 with at most 16777216 pixels";

// One case a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadCase{"missing", {}, "No such file or directory", Special::Missing},
        BadCase{"directory", {}, "not a regular file (a directory)", Special::Directory},
        BadCase{"fifo", {}, "not a regular file (a FIFO)", Special::Fifo},
        BadCase{"link_to_dev_zero", {}, "not a regular file (a character device)", Special::DevZero},
        BadCase{"over_the_size_limit", {}, "larger than", Special::OverLimit},
        BadCase{"empty", {}, "the file is empty"},
        BadCase{"one_byte", {'B'}, kUnknown},
        BadCase{"ten_bytes", Truncated(10), "truncated BMP header"},
        BadCase{"header_only", Truncated(54), "pixel data offset 54 is past the end"},
        BadCase{"half_the_pixels", Truncated(60), "truncated BMP pixel data"},
        BadCase{"wrong_magic", WrongMagic(), kUnknown},
        BadCase{"garbage", Garbage(), kUnknown},
        BadCase{"unknown_header_size", Patched(Truncated(78), 14, 99), "unknown BMP header size 99"},
        BadCase{"bit_depth_7", MakeBmpHeader(3, 2, 7, 64), "unsupported BMP bit depth 7"},
        BadCase{"bit_depth_0", MakeBmpHeader(3, 2, 0, 64), "unsupported BMP bit depth 0"},
        BadCase{"run_length_at_24_bits", Patched(Truncated(78), 30, 1), "unsupported BMP compression 1"},
        BadCase{"offset_past_the_end", Patched(Truncated(78), 10, 100000), "offset 100000 is past the end"},
        BadCase{"zero_width", MakeBmpHeader(0, 2, 24, 64), "bad image size 0x2"},
        BadCase{"zero_height", MakeBmpHeader(3, 0, 24, 64), "bad image size 3x0"},
        BadCase{"negative_width", MakeBmpHeader(-3, 2, 24, 64), "bad image size -3x2"},
        BadCase{"most_negative_height", MakeBmpHeader(3, INT32_MIN, 24, 64), "2147483648 is beyond"},
        BadCase{"width_8193", MakeBmpHeader(8193, 1, 24, 8193 * 3 + 1), "8193x1 is beyond the largest image loaded, " + kLargest},
        BadCase{"huge", MakeBmpHeader(100000, 100000, 32, 64), "beyond the largest image loaded"},
        BadCase{"huge_top_down", MakeBmpHeader(100000, -100000, 32, 64), "beyond the largest image loaded"},
        BadCase{"huge_run_length", Patched(Patched(MakeBmp(SixColours(), BmpKind::Rle8), 18, 13824), 22, 16384),
                "13824x16384 is beyond"},
        BadCase{"over_the_pixel_budget", Patched(Patched(MakeBmp(SixColours(), BmpKind::Rle8), 18, 4097), 22, 4096),
                "4097x4096 is beyond the largest image loaded, " + kLargest},
        // The two bounds say the same limit: the largest side whole, the pixels in all.
        BadCase{"largest_side_both_ways", Patched(Patched(MakeBmp(SixColours(), BmpKind::Rle8), 18, 8192), 22, 8192),
                "8192x8192 is beyond the largest image loaded, " + kLargest},
        BadCase{"pixels_at_offset_0", Patched(MakeBmp(SixColours(), BmpKind::Rgb24), 10, 0),
                "BMP pixel data offset 0 is inside the header (54 bytes)"},
        BadCase{"pixels_inside_the_header", Patched(MakeBmp(SixColours(), BmpKind::Rgb24), 10, 53),
                "BMP pixel data offset 53 is inside the header (54 bytes)"},
        BadCase{"huge_png", PngHeader(100000, true), "100000x100000 is beyond"},
        BadCase{"png_header_crc", PngHeader(3, false), "bad PNG: IHDR: CRC error"},
        BadCase{"huge_jpeg", HugeJpeg(), "60000x60000 is beyond"},
        BadCase{"jpeg_without_frame_header", JpegWithoutFrame(), "no JPEG frame header"},
        BadCase{"jpeg_start_then_svg", JpegStartThenSvg(), "bad JPEG"},
        BadCase{"fuzzed_jpeg_start_with_svg_tag", FuzzedJpegStartWithSvgTag(), "bad JPEG"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A real PNG with ancillary chunks, cut anywhere: the decoder returns at once with one line
// and no texture (a decoder that reads on past the end loops printing CRC warnings).
TEST_F(DamagedImageTest, PngCutAtEveryLengthIsRefusedWithOneLine) {
  const Bytes whole = WithAncillaryChunks(ReadAll(SavedByLibrary("whole.png", false)));
  // Guards the loop below: an empty or tiny file would leave few lengths to try, and the test
  // would pass having shown little.
  ASSERT_GT(whole.size(), 100u);
  ForEachTruncation(whole, [](const Outcome& outcome, const std::string& path) {
    ExpectRefused(outcome, path, "");
  });
  // The uncut file must load in silence, which shows that the refusals above come from the cutting
  // and not from the added chunks.
  const Outcome full = Load(Write("image.bmp", whole));
  // Fatal on failure, because texture would then still hold the marker address and the Release
  // below would follow it.
  ASSERT_EQ(full.result, D3D_OK);
  EXPECT_EQ(full.err, "");
  full.texture->Release();
}

// Formats whose decoder may accept a cut file (a JPEG's missing end reads as grey): it
// returns at once, with either a texture and silence or no texture and the one line.
TEST_F(DamagedImageTest, JpegAndBmpCutAtEveryLengthGiveATextureOrOneLine) {
  const Bytes inputs[] = {ReadAll(SavedByLibrary("whole.jpg", true)),
                          MakeBmp(SixColours(), BmpKind::Rle8),
                          MakeBmp(SixColours(), BmpKind::Rgb24),
                          MakeBmp(SixColours(), BmpKind::Palette4), MakeTga(SixColours(), 24)};
  for (const Bytes& whole : inputs) {
    ForEachTruncation(whole, [](const Outcome& outcome, const std::string& path) {
      if (SUCCEEDED(outcome.result)) {
        EXPECT_EQ(outcome.err, "");
        // Must happen before the next length is tried, since a refusal there expects no live
        // texture at all.
        outcome.texture->Release();
      } else {
        ExpectRefused(outcome, path, "");
      }
    });
  }
}

TEST_F(DamagedImageTest, UncompressedBmpCutAnywhereIsRefused) {
  const Bytes whole = MakeBmp(SixColours(), BmpKind::Rgb24);
  // Lengths 75 to 77 of this 78-byte file lack nothing but the last row's padding, and they too
  // must be refused.
  ForEachTruncation(whole, [](const Outcome& outcome, const std::string& path) {
    ExpectRefused(outcome, path, "");
  });
}

// Files are known by their bytes, not by their name.
TEST_F(DamagedImageTest, PngAndJpegUnderTheBmpNameLoad) {
  for (const bool jpeg : {false, true}) {
    // The fixture saves the file under its own name first, and the bytes are then written again as
    // image.bmp, so the loader sees a name that contradicts the contents.
    const Bytes bytes = ReadAll(SavedByLibrary(jpeg ? "real.jpg" : "real.png", jpeg));
    const Outcome outcome = Load(Write("image.bmp", bytes));
    ASSERT_EQ(outcome.result, D3D_OK) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    D3DSURFACE_DESC desc{};
    outcome.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    outcome.texture->Release();
  }
}

// A TGA has no signature: under another name it is known by a header whose fields agree, when
// nothing else matches; a header that disagrees anywhere leaves the file unknown.
TEST_F(DamagedImageTest, ATgaUnderTheBmpNameLoadsWhenItsHeaderIsConsistent) {
  for (const int bits : {24, 32}) {
    const Outcome outcome = Load(Write("image.bmp", MakeTga(SixColours(), bits)));
    ASSERT_EQ(outcome.result, D3D_OK) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    D3DSURFACE_DESC desc{};
    outcome.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 2u);
    outcome.texture->Release();
  }
  struct Broken {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // Each entry spoils one header byte: 1 is the colour map flag, 2 the image type, 12 the low byte
  // of the width, 16 the depth and 17 the descriptor. One disagreement must be enough.
  for (const Broken b :
       {Broken{"unknown_type", 2, 4}, Broken{"colour_map_without_palette_type", 1, 1},
        Broken{"depth_7", 16, 7}, Broken{"reserved_bits", 17, 0xC0}, Broken{"zero_width", 12, 0}}) {
    Bytes tga = MakeTga(SixColours(), 24);
    tga[b.at] = b.value;
    // The width takes two bytes, so both are cleared to make it zero.
    if (b.at == 12) tga[13] = 0;
    const std::string path = Write(std::string(b.name) + ".bmp", tga);
    ExpectRefused(Load(path), path, kUnknown);
  }
}

// A TGA has no signature: under its own name a broken one is said like the others.
TEST_F(DamagedImageTest, TgaShorterThanItsPixelsIsRefused) {
  Bytes tga = MakeTga(SixColours(), 24);
  // One byte less is the smallest possible cut. The .tga name matters here: the expected line
  // speaks of a broken TGA, not of an unknown file.
  tga.resize(tga.size() - 1);
  const std::string path = Write("short.tga", tga);
  ExpectRefused(Load(path), path, "truncated TGA pixel data");
}

// The budget counts pixels, whatever the shape: up to it an image decodes, one more is refused.
TEST_F(DamagedImageTest, PixelBudgetHoldsForEveryShape) {
  struct Case {
    int width, height;
    bool fits;
  };
  // The first three shapes hold exactly 12 pixels, the others 13, 15 and 16. The sides stay far
  // below 100, so the pixel count decides.
  for (const Case c : {Case{4, 3, true}, Case{12, 1, true}, Case{1, 12, true}, Case{13, 1, false},
                       Case{5, 3, false}, Case{4, 4, false}}) {
    TestImage image{c.width, c.height,
                    std::vector<std::uint32_t>(std::size_t(c.width) * c.height, 0xFF102030)};
    const Bytes bmp = MakeBmp(image, BmpKind::Rgb24);
    quenvail::d3dx::DecodedImage decoded;
    // Calls the decoder directly with small limits, 100 a side and 12 pixels in all, so the
    // boundary can be tested without huge pictures. An empty string means success.
    const std::string error =
        quenvail::d3dx::DecodeImage(bmp.data(), bmp.size(), "BMP", {100, 100, 12}, decoded);
    EXPECT_EQ(error.empty(), c.fits) << c.width << "x" << c.height << ": " << error;
    // A refusal must leave no pixels behind, not even part of the picture.
    EXPECT_EQ(decoded.image.argb.size(), c.fits ? std::size_t(c.width) * c.height : 0u);
  }
}

TEST_F(DamagedImageTest, ImageInfoOfAGoodAndOfADamagedFile) {
  const std::string good = Write("good.bmp", MakeBmp(SixColours(), BmpKind::Palette8));
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(good.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 3u);
  EXPECT_EQ(info.Height, 2u);
  EXPECT_EQ(info.Format, D3DFMT_P8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  // 54 bytes of headers and 5 of data give the 59 in the message. Needed are 54 + 2 * 12 = 78, as
  // a row of 9 colour bytes is padded to 12. Asking for the information alone still checks the
  // pixel data's length.
  const std::string bad = Write("bad.bmp", MakeBmpHeader(3, 2, 24, 5));
  testing::internal::CaptureStderr();
  EXPECT_EQ(D3DXGetImageInfoFromFileA(bad.c_str(), &info), D3DXERR_INVALIDDATA);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "D3DX: cannot load the image '" + bad +
                     "': truncated BMP pixel data: 78 bytes needed, 59 in the file\n");
}

// The reader itself is tested on its own; here, that a refusal over the limit names the limit.
TEST_F(DamagedImageTest, AFileOverTheLimitIsRefusedNamingTheLimit) {
  const std::string path = Write("ten.bin", Bytes(10, 7));
  // A limit one byte below the file's size tests the edge. The bytes must come back empty, so a
  // caller cannot take a cut-off file for a whole one.
  const quenvail::d3dx::FileBytes over = quenvail::d3dx::ReadImageFile(path.c_str(), 9);
  EXPECT_EQ(over.error, "larger than 9 bytes");
  EXPECT_TRUE(over.bytes.empty());
}

// Either outcome is accepted, as decoders differ over overlong runs. What counts is that the call
// returns, and that a refusal leaves the pointer as it was.
TEST_F(TextureLoaderTest, DamagedRunLengthDataDoesNotCrash) {
  const std::string path = Write("rle.bmp", DamagedRle());
  IDirect3DTexture9* texture = kUntouched;
  const HRESULT result = D3DXCreateTextureFromFileA(device_, path.c_str(), &texture);
  if (FAILED(result)) {
    EXPECT_EQ(texture, kUntouched);
  } else {
    // A 3x2 image has two levels, 3x2 and 1x1.
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    texture->Release();
  }
}

// The loader refuses what the device reports it cannot make; the device holds to its report.
TEST_F(TextureLoaderTest, DeviceReportsAndHoldsItsTextureLimit) {
  D3DCAPS9 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureWidth, 8192u);
  EXPECT_EQ(caps.MaxTextureHeight, 8192u);
  struct Case {
    UINT width, height;
    HRESULT result;
  };
  // Each side is tried at the limit and one past it while the other stays 1, so the two are
  // checked separately and little memory is used.
  for (const Case c : {Case{8192, 1, D3D_OK}, Case{1, 8192, D3D_OK},
                       Case{8193, 1, D3DERR_INVALIDCALL}, Case{1, 8193, D3DERR_INVALIDCALL}}) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(c.width, c.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &texture, nullptr),
              c.result)
        << c.width << "x" << c.height;
    if (texture) texture->Release();
  }
}

TEST_F(TextureLoaderTest, LargestSideAccepted) {
  // 8192 * 3 = 24576 bytes is a multiple of 4, so the single row needs no padding and the file is
  // exactly long enough.
  const std::string path = Write("wide.bmp", MakeBmpHeader(8192, 1, 24, 8192 * 3));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK);
  // 8192 is 2 to the 13th, so 13 halvings follow the first level. The height stays at 1 all the
  // way down.
  EXPECT_EQ(texture->GetLevelCount(), 14u);
  texture->Release();
}

TEST_F(TextureLoaderTest, MissingFileAndBadArguments) {
  IDirect3DTexture9* texture = kUntouched;
  EXPECT_TRUE(
      FAILED(D3DXCreateTextureFromFileA(device_, (folder_ + "/none.bmp").c_str(), &texture)));
  EXPECT_EQ(texture, kUntouched);
  // x.bmp is just a name: a null device must give D3DERR_INVALIDCALL whatever is on disk, and the
  // out pointer has to survive this as it survives a missing file.
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "x.bmp", &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, nullptr, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, kUntouched);
}

}  // namespace
}  // namespace d3d9_test
