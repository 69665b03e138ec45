// What the demo's tests share: a scratch working folder with the shipped media, a window and
// device set up as the shell does it, standard error captured, and where the model lands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "quenvail/d3d9_diagnostics.h"
#include "source_dir.h"
#include "temp_folder.h"
#include "text_files.h"

namespace demo_test {

constexpr std::uint32_t kBackground = 0x004C4C;  // the clear colour without its alpha

using qvtest::ReadText;
using qvtest::SourceDir;
using qvtest::WriteText;
// The 1-based line of source file (relative to the repository) holding text; 0 when none does.
int LineOf(const std::string& file, const std::string& text);

// Everything written to standard error between construction and Text().
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  std::string Text();

 private:
  int savedFd_ = -1;
  std::FILE* file_ = nullptr;
  bool done_ = false;
  std::string text_;
};

// Counts the non-overlapping occurrences of needle in text.
int Occurrences(const std::string& text, const std::string& needle);

inline std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFF; }

// A point well inside a triangle of the model that faces the camera in the frame drawn with
// the given angle (the value of my_angle during that frame).
struct ScreenPoint {
  unsigned x = 0;
  unsigned y = 0;
};
struct ModelFootprint {
  std::vector<ScreenPoint> inside;  // centroids of front-facing triangles of some size
  unsigned left = 0, top = 0, right = 0, bottom = 0;  // bounding box of every corner
};
ModelFootprint FootprintAt(float angle, unsigned width, unsigned height);

// A scratch working folder holding the shipped media, a window made as the shell makes it, and
// the device; all given up again at the end, with the runtime's hold on the device.
class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Skips InitDevice in SetUp, for tests that change the media first.
  virtual bool InitDeviceInSetUp() const { return true; }
  void StartDevice();

  // Draws one frame and reads the back buffer.
  quenvail::d3d9::Image RenderAndRead();
  quenvail::d3d9::Image Read();
  // Puts a text in place of a media file in the working folder, as a file saved a moment ago.
  void ReplaceMedia(const std::string& name, const std::string& text);
  // Restores the shipped media files.
  void RestoreMedia();

  qvtest::TempFolder folder_{"quenvail-demo"};
  const std::filesystem::path workDir_ = folder_.path();

 private:
  std::filesystem::path savedDir_;
  bool deviceStarted_ = false;
};

}  // namespace demo_test
