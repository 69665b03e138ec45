// Shader files as a user's editor and folder leave them: hostile files in place of a program
// (each refused with one line, the last good picture staying), files caught in the middle of a
// save, and the rules that list each failure once, with the runtime's compile cache in place.
#include <Cg/cg.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "at_rest.h"
#include "child_process.h"
#include "compile_cache.h"
#include "demo_support.h"
#include "frame.h"
#include "listing_log.h"

namespace demo_test {
namespace {

namespace fs = std::filesystem;
using quenvail::d3d9::Image;
using Clock = std::chrono::steady_clock;

constexpr const char* kRedProgram =
    "float4 main(float4 color : COLOR0) : COLOR { return float4(1, 0, 0, 1); }\n";
constexpr const char* kGreenProgram =
    "float4 main(float4 color : COLOR0) : COLOR { return float4(0, 1, 0, 1); }\n";
constexpr const char* kBrokenA = "float4 main() : COLOR { return missingA; }\n";
constexpr const char* kBrokenB = "float4 main() : COLOR { return missingB; }\n";

// Leaves the file as if saved long ago, or as if saved a moment from now (never at rest).
void SetModified(const fs::path& path, std::chrono::seconds fromNow) {
  fs::last_write_time(path, fs::file_time_type::clock::now() + fromNow);
}
void SaveAtRest(const fs::path& path, const std::string& text) {
  WriteText(path, text);
  SetModified(path, std::chrono::seconds(-10));
}
void SaveInProgress(const fs::path& path, const std::string& text) {
  WriteText(path, text);
  SetModified(path, std::chrono::seconds(3600));
}

// The listing of "name(line)" in either form, with or without a column.
int ListingsAt(const std::string& text, const std::string& name, int line) {
  return Occurrences(text, name + "(" + std::to_string(line) + ")") +
         Occurrences(text, name + "(" + std::to_string(line) + ",");
}

// ---- the rules of listing, through the runtime ----------------------------------------------

// The runtime's time and pauses, as a test sets them: Sleep moves the time on and lets the test
// act as an editor part-way through a save.
class TestClock final : public quenvail::cg::RestClock {
 public:
  std::chrono::system_clock::time_point Now() override { return now_; }
  void Sleep(std::chrono::milliseconds time) override {
    now_ += time;
    slept_ += time;
    if (onSleep) onSleep();
  }
  void Advance(std::chrono::milliseconds time) { now_ += time; }
  std::chrono::milliseconds slept() const { return slept_; }
  std::function<void()> onSleep;

 private:
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
  std::chrono::milliseconds slept_{0};
};

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override { context_ = cgCreateContext(); }
  void TearDown() override {
    quenvail::cg::SetRestClock(nullptr);
    cgDestroyContext(context_);
  }
  bool Compiles() { return !CompiledSource().empty(); }
  // The source of the program made from the file; empty when none was made.
  std::string CompiledSource() {
    CGprogram program = cgCreateProgramFromFile(context_, CG_SOURCE, name_.c_str(),
                                                CG_PROFILE_PS_3_0, "main", nullptr);
    const std::string source = program ? cgGetProgramString(program, CG_PROGRAM_SOURCE) : "";
    cgDestroyProgram(program);
    return source;
  }
  // Saves the text with the test clock's time as the file's modification time, as if just saved.
  void SaveNow(const std::string& text) {
    WriteText(file_, text);
    const auto since = clock_.Now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(seconds.count()),
         static_cast<long>((since - seconds) / std::chrono::nanoseconds(1))}};
    ASSERT_EQ(utimensat(AT_FDCWD, name_.c_str(), times, 0), 0);
  }
  void UseTestClock() { quenvail::cg::SetRestClock(&clock_); }

  qvtest::TempFolder folder_{"qv-listing"};
  const fs::path file_ = folder_ / "listed.cg";
  const std::string name_ = file_.string();
  CGcontext context_ = nullptr;
  TestClock clock_;
};

// A broken text just saved is listed by the compile that reads it, once it has been at rest for
// the moment of rest, so the listing comes before anything the failure causes; then not again.
TEST_F(ListingTest, AJustSavedFailureIsListedBeforeTheCompileReturns) {
  UseTestClock();
  SaveNow(kBrokenA);
  StderrCapture capture;
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(ListingsAt(capture.Text(), name_, 1), 1) << capture.Text();
  EXPECT_GE(clock_.slept(), quenvail::cg::kAtRestAfter);
  EXPECT_LE(clock_.slept(), quenvail::cg::kAtRestAfter + quenvail::cg::kRereadEvery);
  const auto sleptOnce = clock_.slept();
  StderrCapture later;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Compiles());
  EXPECT_EQ(later.Text(), "");
  EXPECT_EQ(clock_.slept(), sleptOnce) << "a failure already listed is not waited on again";
}

// A text whose time is in the future never looks old enough; read unchanged for the moment of
// rest, it is at rest all the same.
TEST_F(ListingTest, AFailureReadUnchangedForTheMomentOfRestIsListedWhateverItsTime) {
  UseTestClock();
  SaveInProgress(file_, kBrokenA);
  StderrCapture capture;
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(ListingsAt(capture.Text(), name_, 1), 1) << capture.Text();
  EXPECT_LT(clock_.slept(), quenvail::cg::kSettleWithin);
}

// A program that compiles with warnings draws at once; its warnings are listed in the form of
// errors, once per distinct text, once the text is at rest.
TEST_F(ListingTest, WarningsAreListedOncePerTextOnceItIsAtRest) {
  UseTestClock();
  const std::string warns =
      "float4 main(float4 color : COLOR0) : COLOR {\n  float2 unused = color; return color; }\n";
  const std::string warnsToo = "// edited\n" + warns;
  SaveNow(warns);
  {
    StderrCapture justSaved;
    EXPECT_TRUE(Compiles());
    EXPECT_EQ(justSaved.Text(), "") << "just saved: maybe not the text the person saves";
  }
  StderrCapture capture;
  clock_.Advance(quenvail::cg::kAtRestAfter);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Compiles());
  SaveNow(warnsToo);
  clock_.Advance(quenvail::cg::kAtRestAfter);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Compiles());
  const std::string printed = capture.Text();
  EXPECT_EQ(Occurrences(printed,
                        name_ + "(2,19) : warning: implicit truncation of 'float4' to 'float2'\n"),
            1)
      << printed;
  EXPECT_EQ(Occurrences(printed,
                        name_ + "(3,19) : warning: implicit truncation of 'float4' to 'float2'\n"),
            1)
      << printed;
  EXPECT_EQ(Occurrences(printed, "\n"), 2) << printed;
}

// Saves caught part-way, as editors leave a file while they save: none is listed, none makes
// the compile fail, and the program is the last good one until the new text is whole.
struct MidSave {
  const char* name;
  // What the file holds when first read, and in each pause after; the last holds for good.
  std::vector<std::string> states;
  bool newTextWins;  // the file ends with the new text, which the compile then gives
};

class MidSaveTest : public ListingTest, public ::testing::WithParamInterface<MidSave> {};

TEST_P(MidSaveTest, IsNeverListedAndTheLastGoodProgramStays) {
  UseTestClock();
  SaveAtRest(file_, kRedProgram);
  ASSERT_TRUE(Compiles());
  const std::vector<std::string>& states = GetParam().states;
  std::size_t state = 0;
  SaveNow(states[0]);
  clock_.onSleep = [&] {
    if (state + 1 < states.size()) SaveNow(states[++state]);
  };
  StderrCapture capture;
  const std::string source = CompiledSource();
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(source, GetParam().newTextWins ? states.back() : std::string(kRedProgram));
  EXPECT_LE(clock_.slept(), quenvail::cg::kSettleWithin + quenvail::cg::kRereadEvery);
}

std::vector<std::string> Growing(const std::string& text, std::size_t parts) {
  std::vector<std::string> states{""};
  for (std::size_t i = 1; i <= parts; ++i)
    states.push_back(text.substr(0, text.size() * i / parts));
  return states;
}

// A writer that never stops: a new part in every pause.
std::vector<std::string> Endless(const std::string& text) {
  std::vector<std::string> states;
  for (int i = 0; i < 400; ++i) states.push_back(text.substr(0, 1 + i % (text.size() - 2)));
  return states;
}

void PrintTo(const MidSave& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Saves, MidSaveTest,
    ::testing::Values(MidSave{"EmptiedThenWritten", {"", kGreenProgram}, true},
                      MidSave{"WrittenInParts", Growing(kGreenProgram, 5), true},
                      MidSave{"LeftEmpty", {""}, false},
                      MidSave{"RewrittenWithoutEnd", Endless(kGreenProgram), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Since the last good compile each distinct failure is listed once, however often the file
// switches between them; the fix is said once; the same failure after it is a new event.
TEST_F(ListingTest, EachDistinctFailureIsListedOnceSinceTheLastGoodCompile) {
  const std::uint64_t compilesBefore = quenvail::cg::RuntimeCompileCache().compilesRun();
  std::string printed;
  {
    StderrCapture capture;
    for (int round = 0; round < 20; ++round) {
      SaveAtRest(file_, round % 2 ? kBrokenB : kBrokenA);
      EXPECT_FALSE(Compiles());
      EXPECT_FALSE(Compiles());
    }
    SaveAtRest(file_, kRedProgram);
    EXPECT_TRUE(Compiles());
    EXPECT_TRUE(Compiles());
    SaveAtRest(file_, kBrokenA);
    EXPECT_FALSE(Compiles());
    printed = capture.Text();
  }
  EXPECT_EQ(Occurrences(printed, "missingA"), 2) << printed;
  EXPECT_EQ(Occurrences(printed, "missingB"), 1) << printed;
  EXPECT_EQ(Occurrences(printed, name_ + ": compiled again\n"), 1) << printed;
  EXPECT_LT(printed.find("missingB"), printed.find("compiled again")) << printed;
  EXPECT_EQ(quenvail::cg::RuntimeCompileCache().compilesRun() - compilesBefore, 3u)
      << "three distinct texts, each compiled once";
}

// The main file unchanged, its include broken in two ways in turn: two failures, each listed
// once, though the cache sees the same main text every time.
TEST_F(ListingTest, AnIncludeBrokenAnotherWayIsANewFailure) {
  const fs::path include = file_.string() + ".h";
  SaveAtRest(file_, "#include \"" + include.filename().string() + "\"\n" + kRedProgram);
  std::string printed;
  {
    StderrCapture capture;
    for (const char* text :
         {"float4 one = missingOne;", "float4 two = missingTwo;", "float4 one = missingOne;"}) {
      SaveAtRest(include, text);
      for (int i = 0; i < 3; ++i) EXPECT_FALSE(Compiles());
    }
    SaveAtRest(include, "\n");
    EXPECT_TRUE(Compiles());
    printed = capture.Text();
  }
  fs::remove(include);
  EXPECT_EQ(Occurrences(printed, "missingOne"), 1) << printed;
  EXPECT_EQ(Occurrences(printed, "missingTwo"), 1) << printed;
  EXPECT_EQ(Occurrences(printed, "compiled again"), 1) << printed;
}

// Included files are read the same way as the main file: whatever stands in their place, the
// compile ends at once with one error naming the include.
struct HostileInclude {
  const char* name;
  void (*make)(const fs::path&);
  const char* error;
};

class HostileIncludeTest : public ListingTest,
                           public ::testing::WithParamInterface<HostileInclude> {};

TEST_P(HostileIncludeTest, EndsTheCompileAtOnceWithOneError) {
  const fs::path include = file_.string() + ".h";
  fs::remove_all(include);
  GetParam().make(include);
  SaveAtRest(file_, "#include \"" + include.filename().string() + "\"\n" + kRedProgram);
  std::string printed;
  {
    StderrCapture capture;
    const auto started = Clock::now();
    EXPECT_FALSE(Compiles());
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    printed = capture.Text();
  }
  fs::remove_all(include);
  EXPECT_EQ(ListingsAt(printed, name_, 1), 1) << printed;
  EXPECT_EQ(Occurrences(printed, GetParam().error), 1) << printed;
  EXPECT_EQ(Occurrences(printed, "error"), 1) << printed;
}

void PrintTo(const HostileInclude& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Files, HostileIncludeTest,
    ::testing::Values(
        HostileInclude{"NamedPipe",
                       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
                       "cannot open include file"},
        HostileInclude{"LinkToDevZero",
                       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                       "cannot open include file"},
        HostileInclude{"Directory", [](const fs::path& p) { fs::create_directory(p); },
                       "cannot open include file"},
        HostileInclude{"HugeSparseFile",
                       [](const fs::path& p) {
                         WriteText(p, "");
                         fs::resize_file(p, std::uintmax_t(600) << 20);
                       },
                       "is too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of two frames that reads a failure just saved (its time in the future, so only reads
// unchanged for the moment of rest show it at rest) still says why the shader failed, once.
TEST(ListingAtExitTest, AJustSavedFailureIsListedOnceInARunOfTwoFrames) {
  const qvtest::TempFolder dir("qv-exit-listing");
  for (const char* name : {"vertex_shader.cg", "pixel_shader.cg", "image.bmp"})
    fs::copy_file(SourceDir() / "media" / name, dir / name);
  SaveInProgress(dir / "pixel_shader.cg", kBrokenA);
  const qvtest::ProcessRun run = qvtest::RunProcess(
      QV_RENDER,
      {{"--frames", "2", "--dir", dir.path().string(), "--out", (dir / "frame.png").string()}});
  const std::string& errors = run.err;
  EXPECT_EQ(run.status, 0) << errors;
  EXPECT_EQ(ListingsAt(errors, "pixel_shader.cg", 1), 1) << errors;
  EXPECT_EQ(Occurrences(errors, "missingA"), 1) << errors;
}

// ---- hostile files in place of a shader, through the demo's frames --------------------------

struct HostileFile {
  const char* name;
  const char* file;
  std::function<void(const fs::path&)> make;
  const char* message;  // the reason the one line gives
};

void Remove(const fs::path& path) { fs::remove_all(path); }

const HostileFile kHostileFiles[] = {
    {"NamedPipe", "pixel_shader.cg",
     [](const fs::path& p) {
       Remove(p);
       ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
     },
     "is a named pipe, not a regular file"},
    {"VertexNamedPipe", "vertex_shader.cg",
     [](const fs::path& p) {
       Remove(p);
       ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
     },
     "is a named pipe, not a regular file"},
    {"LinkToDevZero", "pixel_shader.cg",
     [](const fs::path& p) {
       Remove(p);
       fs::create_symlink("/dev/zero", p);
     },
     "is a character device, not a regular file"},
    {"Directory", "pixel_shader.cg",
     [](const fs::path& p) {
       Remove(p);
       fs::create_directory(p);
     },
     "is a directory"},
    {"OneByteOverTheLimit", "pixel_shader.cg",
     [](const fs::path& p) { WriteText(p, std::string((1 << 20) + 1, ' ')); },
     "is larger than 1048576 bytes"},
    {"HugeSparseFile", "pixel_shader.cg",
     [](const fs::path& p) {
       WriteText(p, "");
       fs::resize_file(p, std::uintmax_t(600) << 20);
     },
     "is larger than 1048576 bytes"},
    {"Missing", "pixel_shader.cg", Remove, "No such file or directory"},
};

class HostileFileTest : public DemoTest, public ::testing::WithParamInterface<HostileFile> {
 protected:
  // Frames as the demo draws them, with what they wrote to standard error.
  std::pair<Image, std::string> Frames(int count) {
    StderrCapture capture;
    Image image;
    for (int i = 0; i < count; ++i) image = RenderAndRead();
    return {image, capture.Text()};
  }
};

int PixelsOf(const Image& image, std::uint32_t rgb) {
  return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(),
                                        [&](std::uint32_t p) { return Rgb(p) == rgb; }));
}

void ExpectSanePicture(const Image& image, std::uint32_t modelRgb, int atLeast) {
  ASSERT_GT(image.width, 0u);
  EXPECT_EQ(Rgb(image.At(0, 0)), kBackground);
  EXPECT_EQ(Rgb(image.At(image.width - 1, image.height - 1)), kBackground);
  EXPECT_GT(PixelsOf(image, modelRgb), atLeast);
}

TEST_P(HostileFileTest, IsRefusedWithOneLineAndTheLastGoodPictureStays) {
  const HostileFile& c = GetParam();
  ReplaceMedia("pixel_shader.cg", kRedProgram);
  ExpectSanePicture(RenderAndRead(), 0xFF0000, 1000);

  const fs::path path = workDir_ / c.file;
  const std::string good = ReadText(path);
  c.make(path);
  const auto started = Clock::now();
  // The first frame that reads the file waits until it is at rest, and lists it.
  auto [image, errors] = Frames(4);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5)) << "a frame took far too long";
  EXPECT_EQ(Occurrences(errors, c.message), 1) << errors;
  const std::string line = std::string(c.file) + " : error: cannot read '" +
                           (workDir_ / c.file).string() + "': " + c.message +
                           " (working directory: " + workDir_.string() + ")\n";
  EXPECT_EQ(Occurrences(errors, line), 1) << errors;
  ExpectSanePicture(image, 0xFF0000, 1000);  // the last good programs draw on

  Remove(path);
  ReplaceMedia(c.file, good);
  auto [fixed, fixedErrors] = Frames(2);
  EXPECT_EQ(fixedErrors, std::string(c.file) + ": compiled again\n");
  ExpectSanePicture(fixed, 0xFF0000, 1000);
}

void PrintTo(const HostileFile& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::ValuesIn(kHostileFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer saves the pixel program in place over and over, in two writes, alternating two good
// texts, while frames read it: half-written texts are never listed and a good program draws.
// A save the machine stalls for longer than the runtime's moment of rest looks like a file at
// rest, rightly listed; a run with such a save proves nothing and is skipped.
TEST_F(HostileFileTest, AFileRewrittenWhileFramesReadItIsNeverListed) {
  const fs::path path = workDir_ / "pixel_shader.cg";
  std::atomic<bool> stop = false;
  std::atomic<int> saves = 0;
  std::atomic<Clock::duration::rep> longestSave = 0;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      const std::string text = i % 2 ? kRedProgram : kGreenProgram;
      const auto started = Clock::now();
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << text.substr(0, text.size() / 2) << std::flush;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      out << text.substr(text.size() / 2) << std::flush;
      out.close();
      longestSave = std::max(longestSave.load(), (Clock::now() - started).count());
      ++saves;
      std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
  });
  // Frames until the writer has saved a good many times, however slowly the machine lets it.
  std::string errors;
  Image image;
  {
    StderrCapture capture;
    for (int frames = 0; frames < 20 || saves < 50; ++frames) image = RenderAndRead();
    errors = capture.Text();
  }
  stop = true;
  writer.join();
  if (Clock::duration(longestSave.load()) >= quenvail::cg::kAtRestAfter) {
    GTEST_SKIP() << "a save was stalled for as long as a file at rest";
  }
  EXPECT_EQ(errors, "");
  ASSERT_GT(image.width, 0u);
  EXPECT_EQ(Rgb(image.At(0, 0)), kBackground);
  EXPECT_GT(PixelsOf(image, 0xFF0000) + PixelsOf(image, 0x00FF00), 1000);
}

}  // namespace
}  // namespace demo_test
