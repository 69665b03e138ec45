#include "demo_support.h"

#include <Cg/cgD3D9.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "device.h"
#include "frame.h"
#include "main.h"
#include "scene.h"

namespace demo_test {
namespace fs = std::filesystem;

namespace {

const char* const kMediaFiles[] = {"vertex_shader.cg", "pixel_shader.cg", "image.bmp"};
constexpr const char* kClassName = "windows_clss";

}  // namespace

int LineOf(const std::string& file, const std::string& text) {
  std::istringstream lines(ReadText(SourceDir() / file));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number)
    if (line.find(text) != std::string::npos) return number;
  return 0;
}

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  file_ = std::tmpfile();
  savedFd_ = dup(STDERR_FILENO);
  dup2(fileno(file_), STDERR_FILENO);
}

StderrCapture::~StderrCapture() { Text(); }

std::string StderrCapture::Text() {
  if (done_) return text_;
  done_ = true;
  std::fflush(stderr);
  dup2(savedFd_, STDERR_FILENO);
  close(savedFd_);
  std::rewind(file_);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, n);
  std::fclose(file_);
  return text_;
}

int Occurrences(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size()))
    ++count;
  return count;
}

ModelFootprint FootprintAt(float angleBefore, unsigned width, unsigned height) {
  const float saved = my_angle;
  my_angle = angleBefore;
  const FrameTransforms transforms = ComputeFrameTransforms();
  my_angle = saved;
  D3DXMATRIX wvp;
  D3DXMatrixTranspose(&wvp, &transforms.worldViewProj);

  auto project = [&](const float* p) {
    const float x = p[0] * wvp._11 + p[1] * wvp._21 + p[2] * wvp._31 + wvp._41;
    const float y = p[0] * wvp._12 + p[1] * wvp._22 + p[2] * wvp._32 + wvp._42;
    const float w = p[0] * wvp._14 + p[1] * wvp._24 + p[2] * wvp._34 + wvp._44;
    return std::pair<float, float>{(x / w * 0.5f + 0.5f) * width, (0.5f - y / w * 0.5f) * height};
  };

  ModelFootprint footprint;
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (UINT t = 0; t < kModelTriangleCount; ++t) {
    std::pair<float, float> s[3];
    for (int c = 0; c < 3; ++c) {
      s[c] = project(&my_modelData[(t * 3 + c) * 3]);
      left = std::min(left, s[c].first);
      right = std::max(right, s[c].first);
      top = std::min(top, s[c].second);
      bottom = std::max(bottom, s[c].second);
    }
    // Clockwise on the top-down screen: the front face, which D3DCULL_CCW keeps.
    const float cross = (s[1].first - s[0].first) * (s[2].second - s[0].second) -
                        (s[1].second - s[0].second) * (s[2].first - s[0].first);
    // Only triangles whose inscribed circle is two pixels across, so the pixel holding the
    // centroid is surely covered.
    auto edge = [&](int a, int b) {
      return std::hypot(s[a].first - s[b].first, s[a].second - s[b].second);
    };
    const float perimeter = edge(0, 1) + edge(1, 2) + edge(2, 0);
    if (cross <= 0 || cross / perimeter < 2.0f) continue;
    // Pixel centres lie on whole coordinates, as on the real runtime.
    const float cx = std::round((s[0].first + s[1].first + s[2].first) / 3);
    const float cy = std::round((s[0].second + s[1].second + s[2].second) / 3);
    if (cx < 1 || cy < 1 || cx >= width - 1 || cy >= height - 1) continue;
    footprint.inside.push_back({static_cast<unsigned>(cx), static_cast<unsigned>(cy)});
  }
  auto clampTo = [](float v, unsigned limit) {
    return static_cast<unsigned>(std::clamp(v, 0.0f, static_cast<float>(limit - 1)));
  };
  footprint.left = clampTo(std::floor(left), width);
  footprint.right = clampTo(std::ceil(right), width);
  footprint.top = clampTo(std::floor(top), height);
  footprint.bottom = clampTo(std::ceil(bottom), height);
  return footprint;
}

void DemoTest::SetUp() {
  savedDir_ = fs::current_path();
  fs::current_path(workDir_);
  RestoreMedia();
  my_angle = 0.0f;
  // The device's variables as at the start of the program; ReleaseDevice leaves them set.
  my_D3D = nullptr;
  my_D3Ddevice = nullptr;
  my_texture = nullptr;

  HINSTANCE instance = GetModuleHandleA(nullptr);
  ASSERT_NE(RegisterWindowClass(instance), 0);
  my_hWnd = CreateMainWindow(instance);
  ASSERT_NE(my_hWnd, nullptr);
  if (InitDeviceInSetUp()) StartDevice();
}

void DemoTest::StartDevice() {
  InitDevice();
  deviceStarted_ = true;
}

void DemoTest::TearDown() {
  if (deviceStarted_) {
    // One frame of the shipped media leaves every check passing for the next test.
    RestoreMedia();
    {
      StderrCapture quiet;
      RenderFrame();
    }
    ReleaseDevice();
    cgD3D9SetDevice(nullptr);
  }
  if (my_hWnd) DestroyWindow(my_hWnd);
  UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
  my_hWnd = nullptr;
  fs::current_path(savedDir_);
}

quenvail::d3d9::Image DemoTest::RenderAndRead() {
  RenderFrame();
  return Read();
}

quenvail::d3d9::Image DemoTest::Read() {
  quenvail::d3d9::Image image;
  EXPECT_TRUE(quenvail::d3d9::ReadBackBuffer(my_D3Ddevice, image));
  return image;
}

void DemoTest::ReplaceMedia(const std::string& name, const std::string& text) {
  WriteText(workDir_ / name, text);
  // Saved a moment ago and at rest, as a user's edit: the runtime takes a just-written file for
  // one that may be in the middle of a save.
  fs::last_write_time(workDir_ / name, fs::file_time_type::clock::now() - std::chrono::seconds(1));
}

void DemoTest::RestoreMedia() {
  for (const char* name : kMediaFiles)
    fs::copy_file(SourceDir() / "media" / name, workDir_ / name,
                  fs::copy_options::overwrite_existing);
}

}  // namespace demo_test
