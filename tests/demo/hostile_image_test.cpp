// quenvail-render with a damaged or hostile image.bmp in its working folder: the program starts
// at once, says once on standard error why the image gave no texture, and draws its frames
// untextured: teal corners, the model in the middle.
#include <SDL_image.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "child_process.h"
#include "demo_support.h"
#include "png_file.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;

// Runs quenvail-render on the folder for a few frames, killed when it takes longer than the
// limit so that a blocking open or a hanging decoder fails the test instead of stalling it.
qvtest::ProcessRun RenderWithin(const fs::path& media, const fs::path& out,
                                std::chrono::seconds limit) {
  return qvtest::RunProcess(
      QV_RENDER, {{"--frames", "3", "--dir", media.string(), "--out", out.string()}}, limit);
}

// The corners are the clear colour and the model covers a good part of the middle.
void ExpectSanePicture(const fs::path& png) {
  const qvtest::PngPixels frame = qvtest::ReadPng(png);
  ASSERT_FALSE(frame.pixels.empty()) << "cannot read " << png;
  auto at = [&](int x, int y) { return Rgb(frame.At(x, y)); };
  const int w = frame.width, h = frame.height;
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
    EXPECT_EQ(at(x, y), kBackground) << "corner " << x << "," << y;
  }
  int model = 0;
  for (const std::uint32_t pixel : frame.pixels) model += Rgb(pixel) != kBackground;
  EXPECT_GT(model, 20000);
}

// A real 32x32 PNG, saved by SDL2_image.
std::string RealPng(const fs::path& scratch) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 24, SDL_PIXELFORMAT_RGB24);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xC0, 0x40, 0x20));
  IMG_SavePNG(surface, (scratch / "real.png").c_str());
  SDL_FreeSurface(surface);
  return ReadText(scratch / "real.png");
}

enum class Kind { Bytes, Missing, Directory, Fifo, DevZero };

struct HostileImage {
  const char* name;
  Kind kind;
  const char* reason;
  std::string (*bytes)(const fs::path& scratch) = nullptr;  // the file, for Kind::Bytes
};

// A run-length BMP of a few bytes claiming 13824x16384 pixels.
std::string HugeRunLengthBmp(const fs::path&) {
  std::string bmp = ReadText(SourceDir() / "media" / "image.bmp").substr(0, 54);
  bmp[18] = 0x00, bmp[19] = 0x36, bmp[20] = bmp[21] = 0;  // width 13824
  bmp[22] = 0x00, bmp[23] = 0x40, bmp[24] = bmp[25] = 0;  // height 16384
  bmp[28] = 8, bmp[30] = 1;                               // 8 bits, run-length
  return bmp + std::string("\x00\x01", 2);                // end of bitmap
}

// A real PNG's signature and header, then the start of a pHYs chunk: cut there, SDL2_image's
// reader went on past the end and its decoder looped, printing CRC warnings.
std::string CutPng(const fs::path& scratch) {
  return RealPng(scratch).substr(0, 33) + std::string("\0\0\0\x09pHYs\0", 9);
}

void PrintTo(const HostileImage& c, std::ostream* os) { *os << c.name; }

class HostileImageTest : public ::testing::TestWithParam<HostileImage> {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "media");
    for (const char* name : {"vertex_shader.cg", "pixel_shader.cg"})
      fs::copy_file(SourceDir() / "media" / name, scratch_ / "media" / name);
  }

  qvtest::TempFolder folder_{"quenvail-hostile-image"};
  const fs::path scratch_ = folder_.path();
};

TEST_P(HostileImageTest, RunsUntexturedAndSaysWhyOnce) {
  const HostileImage& c = GetParam();
  const fs::path image = scratch_ / "media" / "image.bmp";
  switch (c.kind) {
    case Kind::Bytes: WriteText(image, c.bytes(scratch_)); break;
    case Kind::Missing: break;
    case Kind::Directory: fs::create_directory(image); break;
    case Kind::Fifo: ASSERT_EQ(mkfifo(image.c_str(), 0600), 0); break;
    case Kind::DevZero: fs::create_symlink("/dev/zero", image); break;
  }
  const fs::path png = scratch_ / "frame.png";
  const qvtest::ProcessRun run = RenderWithin(scratch_ / "media", png, std::chrono::seconds(20));
  ASSERT_TRUE(run.finished) << "quenvail-render did not finish; standard error: "
                            << run.err.substr(0, 400);
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 400);
  const std::string line = "D3DX: cannot load the image '" +
                           (fs::canonical(scratch_ / "media") / "image.bmp").string() + "': ";
  EXPECT_EQ(run.err.substr(0, line.size()), line) << run.err.substr(0, 400);
  EXPECT_EQ(Occurrences(run.err, "\n"), 1) << run.err.substr(0, 400);
  EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err.substr(0, 400);
  ExpectSanePicture(png);
}

// An image is known by its bytes: a PNG named image.bmp is the texture, and nothing is said.
TEST_F(HostileImageTest, PngUnderTheBmpNameIsTheTexture) {
  WriteText(scratch_ / "media" / "image.bmp", RealPng(scratch_));
  const fs::path png = scratch_ / "frame.png";
  const qvtest::ProcessRun run = RenderWithin(scratch_ / "media", png, std::chrono::seconds(20));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectSanePicture(png);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileImageTest,
    ::testing::Values(
        HostileImage{"missing", Kind::Missing, "No such file or directory"},
        HostileImage{"directory", Kind::Directory, "not a regular file (a directory)"},
        HostileImage{"fifo", Kind::Fifo, "not a regular file (a FIFO)"},
        HostileImage{"dev_zero", Kind::DevZero, "not a regular file (a character device)"},
        HostileImage{"huge_run_length", Kind::Bytes, "13824x16384 is beyond", HugeRunLengthBmp},
        HostileImage{"cut_png", Kind::Bytes, "bad PNG", CutPng}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace demo_test
