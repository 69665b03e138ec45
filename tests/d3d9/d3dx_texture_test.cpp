// The texture loader against a table of real and damaged files.
#include <SDL.h>
#include <SDL_image.h>

#include <d3dx9.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "image_files.h"
#include "support.h"

namespace d3d9_test {
namespace {

using quenvail::d3d9::LiveObjects;
using quenvail::d3d9::ObjectKind;

IDirect3DTexture9* const kUntouched = reinterpret_cast<IDirect3DTexture9*>(0x5A5A5A5A);

class TextureLoaderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    MakeDevice();
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    DeviceTest::TearDown();
  }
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
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint32_t> pixels;
    for (UINT y = 0; y < desc.Height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      pixels.insert(pixels.end(), row, row + desc.Width);
    }
    texture->UnlockRect(level);
    return pixels;
  }
  std::string folder_;
};

struct GoodCase {
  const char* name;
  BmpKind kind;
  bool checker;      // the 1-bit pattern instead of the six colours
  bool alpha;        // the file carries alpha
  int tolerance;     // per channel, for depths below 8 bits a channel
};

class GoodBmpTest : public TextureLoaderTest, public ::testing::WithParamInterface<GoodCase> {};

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
    const std::uint32_t want = image.pixels[i] | (c.alpha ? 0 : 0xFF000000u);
    for (int shift : {24, 16, 8, 0}) {
      EXPECT_NEAR(static_cast<int>((texels[i] >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF),
                  c.tolerance)
          << c.name << " texel " << i << std::hex << " got " << texels[i] << " want " << want;
    }
  }
}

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

TEST_F(TextureLoaderTest, FullBoxFilteredChainForANonSquareImage) {
  TestImage image{5, 3, {}};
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
  EXPECT_EQ(level1[0], 0xFF000040u | 48u << 16);
}

TEST_F(TextureLoaderTest, ExtendedFormTakesMipCountFormatAndReportsTheSource) {
  const std::string path = Write("image.bmp", MakeBmp(SixColours(), BmpKind::Rgb24));
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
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

TEST_F(TextureLoaderTest, DefaultPoolTexturesAreFilledToo) {
  const std::string path = Write("image.bmp", MakeBmp(SixColours(), BmpKind::Rgb24));
  IDirect3DTexture9* texture = nullptr;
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
  const Vertex quad[] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1},
                         {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}};
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetTexture(0, texture);
  device_->BeginScene();
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex));
  device_->EndScene();
  const Image image = Read();
  EXPECT_EQ(image.At(2, 2), 0xFFFF0000u);
  EXPECT_EQ(image.At(61, 45), 0xFF804020u);
}

TEST_F(TextureLoaderTest, PngTgaAndJpegFiles) {
  const TestImage alpha = SixColoursWithAlpha();
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888);
  std::memcpy(rgba->pixels, alpha.pixels.data(), 24);  // pitch 12
  ASSERT_EQ(IMG_SavePNG(rgba, (folder_ + "/alpha.png").c_str()), 0);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_RGB24, 0);
  ASSERT_EQ(IMG_SavePNG(rgb, (folder_ + "/opaque.png").c_str()), 0);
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
  const Case cases[] = {
      {"alpha.png", D3DFMT_A8R8G8B8, D3DXIFF_PNG, 0xFFFF0000, 0x8000FF00},
      {"opaque.png", D3DFMT_X8R8G8B8, D3DXIFF_PNG, 0xFFFF0000, 0xFF00FF00},
      {"alpha.tga", D3DFMT_A8R8G8B8, D3DXIFF_TGA, 0xFFFF0000, 0x8000FF00},
      {"opaque.tga", D3DFMT_X8R8G8B8, D3DXIFF_TGA, 0xFFFF0000, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, (folder_ + "/" + c.file).c_str(), D3DX_DEFAULT,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                           nullptr, &texture),
              D3D_OK)
        << c.file;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.format) << c.file;
    EXPECT_EQ(info.ImageFileFormat, c.type) << c.file;
    const std::vector<std::uint32_t> texels = Level(texture, 0);
    EXPECT_EQ(texels[0], c.topLeft) << c.file;
    EXPECT_EQ(texels[1], c.second) << c.file;
    texture->Release();
  }

  IDirect3DTexture9* jpeg = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, (folder_ + "/flat.jpg").c_str(), &jpeg), D3D_OK);
  D3DSURFACE_DESC desc{};
  jpeg->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(jpeg->GetLevelCount(), 5u);
  const std::uint32_t p = Level(jpeg, 0)[17];
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x30, 4);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x90, 4);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0xE0, 4);
  jpeg->Release();
}

struct BadCase {
  const char* name;
  Bytes bytes;
};

Bytes Truncated(std::size_t keep) {
  Bytes b = MakeBmp(SixColours(), BmpKind::Rgb24);
  b.resize(keep);
  return b;
}

Bytes WrongMagic() {
  Bytes b = MakeBmp(SixColours(), BmpKind::Rgb24);
  b[0] = 'M';
  b[1] = 'B';
  return b;
}

Bytes Garbage() {
  std::mt19937 random(7);
  Bytes b(300);
  for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
  return b;
}

Bytes HugePng() {
  // A PNG signature and an IHDR claiming 100000 x 100000.
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
             0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  return b;
}

Bytes HugeJpeg() {
  // Start of image, a JFIF block, then a baseline frame header claiming 60000 x 60000.
  static constexpr std::uint8_t kHeader[] = {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
      0xFF, 0xC0, 0x00, 0x11, 0x08, 0xEA, 0x60, 0xEA, 0x60, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  Bytes b(200, 0);
  std::copy(std::begin(kHeader), std::end(kHeader), b.begin());
  return b;
}

Bytes DamagedRle() {
  // RLE8 runs far past the row's end and a delta jumping out of the image.
  Bytes b = MakeBmp(SixColours(), BmpKind::Rle8);
  const std::size_t data = b.size() - 10;
  const Bytes runs = {255, 1, 255, 2, 0, 2, 200, 200, 0, 1};
  std::copy(runs.begin(), runs.end(), b.begin() + static_cast<std::ptrdiff_t>(data));
  return b;
}

class BadFileTest : public TextureLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadFileTest, MakesNoTextureAndLeavesThePointer) {
  const std::string path = Write("bad.bmp", GetParam().bytes);
  IDirect3DTexture9* texture = kUntouched;
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture)));
  EXPECT_EQ(texture, kUntouched);
  EXPECT_EQ(LiveObjects(ObjectKind::Texture), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(BadCase{"empty", {}},
                      BadCase{"ten_bytes", Truncated(10)},
                      BadCase{"header_only", Truncated(54)},
                      BadCase{"half_the_pixels", Truncated(60)},
                      BadCase{"wrong_magic", WrongMagic()},
                      BadCase{"garbage", Garbage()},
                      BadCase{"zero_width", MakeBmpHeader(0, 2, 24, 64)},
                      BadCase{"zero_height", MakeBmpHeader(3, 0, 24, 64)},
                      BadCase{"width_8193", MakeBmpHeader(8193, 1, 24, 8193 * 3 + 1)},
                      BadCase{"huge", MakeBmpHeader(100000, 100000, 32, 64)},
                      BadCase{"huge_top_down", MakeBmpHeader(100000, -100000, 32, 64)},
                      BadCase{"huge_png", HugePng()},
                      BadCase{"huge_jpeg", HugeJpeg()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureLoaderTest, DamagedRunLengthDataDoesNotCrash) {
  const std::string path = Write("rle.bmp", DamagedRle());
  IDirect3DTexture9* texture = kUntouched;
  const HRESULT result = D3DXCreateTextureFromFileA(device_, path.c_str(), &texture);
  if (FAILED(result)) {
    EXPECT_EQ(texture, kUntouched);
  } else {
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    texture->Release();
  }
}

TEST_F(TextureLoaderTest, LargestSideAccepted) {
  const std::string path = Write("wide.bmp", MakeBmpHeader(8192, 1, 24, 8192 * 3));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 14u);
  texture->Release();
}

TEST_F(TextureLoaderTest, MissingFileAndBadArguments) {
  IDirect3DTexture9* texture = kUntouched;
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device_, (folder_ + "/none.bmp").c_str(), &texture)));
  EXPECT_EQ(texture, kUntouched);
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "x.bmp", &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, nullptr, &texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, kUntouched);
}

}  // namespace
}  // namespace d3d9_test
