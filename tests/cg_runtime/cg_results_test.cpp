// What the Cg runtime tells observers a call returned: the handle or status its caller got,
// with the call's arguments, once the call's work (and the device calls it made) is done.
#include <Cg/cg.h>
#include <Cg/cgD3D9.h>

#include <string>
#include <vector>

#include "demo_support.h"
#include "device.h"
#include "quenvail/platform_observer.h"

namespace demo_test {
namespace {

using quenvail::Call;
using quenvail::CallEvent;

// The smallest program with a sampler, shared by these tests. Its entry point is "main", which
// must match the entry name passed to cgCreateProgram.
constexpr const char* kPixelProgram =
    "float4 main(float2 uv : TEXCOORD0, uniform sampler2D image) : COLOR\n"
    "{\n"
    "    return tex2D(image, uv);\n"
    "}\n";

// A result as heard, its strings kept.
struct Result {
  Call call;
  // The handle the call was made on: the context for the create calls, the program for
  // cgGetNamedParameter and cgD3D9LoadProgram.
  const void* object;
  const void* data;
  std::string text;
  std::string entry;
  // Depends on the call: the profile for a create call, the second argument for cgD3D9LoadProgram.
  std::uint32_t number;
  std::uint32_t flags;
  // The returned handle as an untyped address, used only for comparison. Null when the call failed
  // or, like cgD3D9LoadProgram, returns a status instead.
  const void* result;
  std::int32_t status;
};

// Installed while it exists: keeps each result, and the order of the Cg and device calls and
// results ("call cgD3D9LoadProgram", "result cgD3D9LoadProgram"; no GL work).
class ResultLog : public quenvail::PlatformObserver {
 public:
  // Registration follows the object's lifetime, so where a test declares its log decides which
  // calls are heard.
  ResultLog() { quenvail::AddObserver(this); }
  ~ResultLog() override { quenvail::RemoveObserver(this); }
  // The observer list is given this object's address. A copy would never have been added, yet its
  // destructor would still try to remove it.
  ResultLog(const ResultLog&) = delete;
  ResultLog& operator=(const ResultLog&) = delete;

  void OnCall(const CallEvent& e) override {
    if (!quenvail::CallName(e.call).starts_with("Gl"))
      order.push_back("call " + std::string(quenvail::CallName(e.call)));
  }
  void OnResult(const CallEvent& e) override {
    order.push_back("result " + std::string(quenvail::CallName(e.call)));
    // Aggregate initialisation fills Result by position, so this list must keep the order of the
    // struct's fields.
    results.push_back({e.call, e.object, e.data, std::string(e.text), std::string(e.entry),
                       e.number, e.flags, e.result, e.status});
  }

  std::vector<std::string> order;
  std::vector<Result> results;
};

class CgResultsTest : public DemoTest {
 protected:
  // The base set-up runs before my_D3Ddevice is handed to the Cg runtime. Reading the error
  // afterwards clears anything left pending by earlier work.
  void SetUp() override {
    DemoTest::SetUp();
    cgD3D9SetDevice(my_D3Ddevice);
    cgGetError();
  }
};

TEST_F(CgResultsTest, HandleResultsAreTheHandlesTheCallerGot) {
  // Declared before the context is made, so that cgCreateContext itself is results[0].
  ResultLog log;
  CGcontext context = cgCreateContext();
  // A list with no options, only its terminator. Passing a real array rather than null gives the
  // check on data below a distinct address to find.
  const char* options[] = {nullptr};
  CGprogram fromFile = cgCreateProgramFromFile(context, CG_SOURCE, "pixel_shader.cg",
                                               CG_PROFILE_PS_3_0, "main", options);
  CGparameter texture = cgGetNamedParameter(fromFile, "testTexture");
  CGprogram fromText =
      cgCreateProgram(context, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr);
  ASSERT_NE(fromFile, nullptr) << cgGetLastListing(context);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(fromText, nullptr) << cgGetLastListing(context);

  // One result for each of the four calls above. This has to be an ASSERT because the lines below
  // index into the vector.
  ASSERT_EQ(log.results.size(), 4u);
  EXPECT_EQ(log.results[0].call, Call::cgCreateContext);
  EXPECT_EQ(log.results[0].result, context);
  EXPECT_EQ(log.results[1].call, Call::cgCreateProgramFromFile);
  EXPECT_EQ(log.results[1].result, fromFile);
  EXPECT_EQ(log.results[2].call, Call::cgGetNamedParameter);
  EXPECT_EQ(log.results[2].result, texture);
  EXPECT_EQ(log.results[2].object, fromFile);
  EXPECT_EQ(log.results[2].text, "testTexture");
  EXPECT_EQ(log.results[3].call, Call::cgCreateProgram);
  EXPECT_EQ(log.results[3].result, fromText);
  EXPECT_EQ(log.results[3].object, context);
  for (const Result& result : log.results) EXPECT_EQ(result.status, 0);

  // The file's program is reported with every argument it was made from.
  const Result& file = log.results[1];
  EXPECT_EQ(file.object, context);
  EXPECT_EQ(file.data, options);
  EXPECT_EQ(file.text, "pixel_shader.cg");
  EXPECT_EQ(file.entry, "main");
  EXPECT_EQ(file.number, static_cast<std::uint32_t>(CG_PROFILE_PS_3_0));
  EXPECT_EQ(file.flags, static_cast<std::uint32_t>(CG_SOURCE));
  cgDestroyContext(context);
}

// The log starts only after compiling, so it holds the load and the device call made inside it,
// and nothing of the program's creation.
TEST_F(CgResultsTest, LoadReportsItsFlagsAndItsStatusOnceItsShaderIsMade) {
  CGcontext context = cgCreateContext();
  CGprogram pixel =
      cgCreateProgram(context, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr);
  ASSERT_NE(pixel, nullptr) << cgGetLastListing(context);
  ResultLog log;
  // 0x15 differs from CG_TRUE, so the checks on number and flags would fail if the two arguments
  // were reported in each other's place.
  const HRESULT loaded = cgD3D9LoadProgram(pixel, CG_TRUE, 0x15);
  ASSERT_EQ(loaded, D3D_OK);

  // The device call sits between the load's call and its result, which shows that the result is
  // sent after the shader is made, not on entry.
  EXPECT_EQ(log.order, (std::vector<std::string>{"call cgD3D9LoadProgram", "call CreatePixelShader",
                                                 "result cgD3D9LoadProgram"}));
  ASSERT_EQ(log.results.size(), 1u);
  EXPECT_EQ(log.results[0].object, pixel);
  EXPECT_EQ(log.results[0].number, static_cast<std::uint32_t>(CG_TRUE));
  EXPECT_EQ(log.results[0].flags, 0x15u);
  EXPECT_EQ(log.results[0].status, loaded);
  EXPECT_EQ(log.results[0].result, nullptr);
  cgDestroyContext(context);
}

TEST_F(CgResultsTest, FailedCallsReportTheFailureTheCallerGot) {
  CGcontext context = cgCreateContext();
  CGprogram pixel =
      cgCreateProgram(context, CG_SOURCE, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr);
  ASSERT_NE(pixel, nullptr) << cgGetLastListing(context);
  ResultLog log;
  StderrCapture quiet;  // the unreadable file is listed
  EXPECT_EQ(cgCreateProgramFromFile(context, CG_SOURCE, "no such file.cg", CG_PROFILE_PS_3_0,
                                    "main", nullptr),
            nullptr);
  // Source text passed as CG_OBJECT is refused, giving a failure that doesn't depend on a file or
  // on the program's text.
  EXPECT_EQ(cgCreateProgram(context, CG_OBJECT, kPixelProgram, CG_PROFILE_PS_3_0, "main", nullptr),
            nullptr);
  EXPECT_EQ(cgGetNamedParameter(pixel, "nothing"), nullptr);
  EXPECT_EQ(cgD3D9LoadProgram(nullptr, CG_TRUE, 0), CGD3D9ERR_INVALIDPROGRAM);
  // With the device taken away, a valid program gets as far as the missing-device failure. The
  // device is put back before the ASSERT below, which could leave the test early.
  cgD3D9SetDevice(nullptr);
  EXPECT_EQ(cgD3D9LoadProgram(pixel, CG_TRUE, 0), CGD3D9ERR_NODEVICE);
  cgD3D9SetDevice(my_D3Ddevice);

  ASSERT_EQ(log.results.size(), 5u);  // cgD3D9SetDevice reports no result
  const std::vector<Call> calls = {Call::cgCreateProgramFromFile, Call::cgCreateProgram,
                                   Call::cgGetNamedParameter, Call::cgD3D9LoadProgram,
                                   Call::cgD3D9LoadProgram};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(log.results[i].call, calls[i]) << i;
    EXPECT_EQ(log.results[i].result, nullptr) << i;
  }
  EXPECT_EQ(log.results[0].text, "no such file.cg");
  EXPECT_EQ(log.results[2].text, "nothing");
  // Both loads have the same call and a null result, so only the status tells a bad program from a
  // missing device.
  EXPECT_EQ(log.results[3].status, CGD3D9ERR_INVALIDPROGRAM);
  EXPECT_EQ(log.results[4].status, CGD3D9ERR_NODEVICE);
  cgDestroyContext(context);
}

}  // namespace
}  // namespace demo_test
