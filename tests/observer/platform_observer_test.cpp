// The one place the platform reports its calls and their results: who hears them, in what
// order, with what, and the counts kept whether anyone listens or not.
#include "quenvail/platform_observer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using quenvail::Call;
using quenvail::CallEvent;

struct Heard {
  int observer;
  Call call;
  const void* object;
  const void* data;
  std::string text;
  std::uint32_t number;
  bool operator==(const Heard&) const = default;
};

class Listener : public quenvail::PlatformObserver {
 public:
  Listener(int id, std::vector<Heard>& heard) : id_(id), heard_(heard) {}
  void OnCall(const CallEvent& e) override {
    heard_.push_back({id_, e.call, e.object, e.data, std::string(e.text), e.number});
  }

 private:
  int id_;
  std::vector<Heard>& heard_;
};

TEST(PlatformObserverTest, ObserversHearEachCallWithItsArgumentsInTheOrderInstalled) {
  std::vector<Heard> heard;
  Listener first(1, heard), second(2, heard);
  quenvail::AddObserver(&first);
  quenvail::AddObserver(&second);
  quenvail::AddObserver(&first);  // a second install changes nothing
  int program = 0, values = 0;
  quenvail::ReportCall({.call = Call::cgD3D9SetUniform, .object = &program, .data = &values});
  quenvail::RemoveObserver(&first);
  quenvail::ReportCall({.call = Call::Release, .text = "Texture", .number = 2});
  quenvail::RemoveObserver(&second);
  quenvail::RemoveObserver(&second);  // removing one absent changes nothing
  quenvail::ReportCall(Call::Clear);

  EXPECT_EQ(heard, (std::vector<Heard>{
                       {1, Call::cgD3D9SetUniform, &program, &values, "", 0},
                       {2, Call::cgD3D9SetUniform, &program, &values, "", 0},
                       {2, Call::Release, nullptr, nullptr, "Texture", 2},
                   }));
}

TEST(PlatformObserverTest, CountsEveryCallReportedWhetherObservedOrNot) {
  const std::uint64_t draws = quenvail::CallCount(Call::GlDraw);
  const std::uint64_t presents = quenvail::CallCount(Call::Present);
  quenvail::ReportCall(Call::GlDraw);
  std::vector<Heard> heard;
  Listener listener(1, heard);
  quenvail::AddObserver(&listener);
  quenvail::ReportCall(Call::GlDraw);
  quenvail::RemoveObserver(&listener);
  EXPECT_EQ(quenvail::CallCount(Call::GlDraw), draws + 2);
  EXPECT_EQ(quenvail::CallCount(Call::Present), presents);
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(quenvail::CallCount(Call::Count), 0u);
}

TEST(PlatformObserverTest, EveryCallHasItsOwnApiName) {
  std::set<std::string_view> names;
  for (int i = 0; i < static_cast<int>(Call::Count); ++i) {
    const std::string_view name = quenvail::CallName(static_cast<Call>(i));
    EXPECT_NE(name, "?") << i;
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(quenvail::CallName(Call::Clear), "Clear");
  EXPECT_EQ(quenvail::CallName(Call::Unlock), "Unlock");
  EXPECT_EQ(quenvail::CallName(Call::cgD3D9BindProgram), "cgD3D9BindProgram");
  EXPECT_EQ(quenvail::CallName(Call::GlContextRenewal), "GlContextRenewal");
  EXPECT_EQ(quenvail::CallName(Call::Count), "?");
}

// Hears calls and results as lines: "<id> call <name>", "<id> result <name> <result> <status>",
// the result written as the name the test gave it.
class ResultListener : public quenvail::PlatformObserver {
 public:
  ResultListener(int id, std::vector<std::string>& heard, std::vector<CallEvent>& results)
      : id_(id), heard_(heard), results_(results) {}
  void OnCall(const CallEvent& e) override {
    heard_.push_back(std::to_string(id_) + " call " + std::string(quenvail::CallName(e.call)));
  }
  void OnResult(const CallEvent& e) override {
    heard_.push_back(std::to_string(id_) + " result " + std::string(quenvail::CallName(e.call)) +
                     " " + (e.result ? "handle" : "null") + " " + std::to_string(e.status));
    results_.push_back(e);
  }

 private:
  int id_;
  std::vector<std::string>& heard_;
  std::vector<CallEvent>& results_;
};

// A call that makes others on the way (a load that creates a shader, which looks up a
// parameter) hears its result after theirs, with the arguments its call was reported with.
TEST(PlatformObserverTest, ResultsComeAfterTheirCallAndAfterTheResultsOfTheCallsItMade) {
  std::vector<std::string> heard;
  std::vector<CallEvent> results;
  ResultListener listener(1, heard, results);
  quenvail::AddObserver(&listener);
  int program = 0, parameter = 0;
  const CallEvent load{
      .call = Call::cgD3D9LoadProgram, .object = &program, .number = 1, .flags = 0x20};
  const CallEvent lookup{.call = Call::cgGetNamedParameter, .object = &program, .text = "tint"};
  quenvail::ReportCall(load);
  quenvail::ReportCall(Call::CreatePixelShader);
  quenvail::ReportCall(lookup);
  int* found = quenvail::ReportResult(lookup, &parameter);
  const std::int32_t loaded = quenvail::ReportResult(load, std::int32_t{-5});
  quenvail::RemoveObserver(&listener);

  EXPECT_EQ(found, &parameter);
  EXPECT_EQ(loaded, -5);
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "1 call cgD3D9LoadProgram",
                       "1 call CreatePixelShader",
                       "1 call cgGetNamedParameter",
                       "1 result cgGetNamedParameter handle 0",
                       "1 result cgD3D9LoadProgram null -5",
                   }));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].result, &parameter);
  EXPECT_EQ(results[0].text, "tint");
  EXPECT_EQ(results[1].object, &program);
  EXPECT_EQ(results[1].number, 1u);
  EXPECT_EQ(results[1].flags, 0x20u);
}

// A failed call reports its failure: a null handle, a negative status.
TEST(PlatformObserverTest, FailedCallsReportANullHandleOrTheirFailingStatus) {
  std::vector<std::string> heard;
  std::vector<CallEvent> results;
  ResultListener listener(1, heard, results);
  quenvail::AddObserver(&listener);
  int* none = nullptr;
  EXPECT_EQ(quenvail::ReportResult({.call = Call::cgCreateContext}, none), nullptr);
  EXPECT_EQ(quenvail::ReportResult({.call = Call::cgD3D9LoadProgram}, std::int32_t{-7}), -7);
  quenvail::RemoveObserver(&listener);
  EXPECT_EQ(heard, (std::vector<std::string>{"1 result cgCreateContext null 0",
                                             "1 result cgD3D9LoadProgram null -7"}));
}

// Results go to the observers installed when the call returns, are not counted, and an
// observer that listens to calls alone hears none of them.
TEST(PlatformObserverTest, ResultsGoToTheObserversInstalledWhenTheCallReturns) {
  std::vector<std::string> heard;
  std::vector<CallEvent> results;
  ResultListener leaving(1, heard, results), arriving(2, heard, results);
  std::vector<Heard> callsOnly;
  Listener listener(3, callsOnly);
  quenvail::AddObserver(&leaving);
  quenvail::AddObserver(&listener);
  const std::uint64_t contexts = quenvail::CallCount(Call::cgCreateContext);
  int context = 0;
  quenvail::ReportCall(Call::cgCreateContext);
  quenvail::RemoveObserver(&leaving);
  quenvail::AddObserver(&arriving);
  quenvail::ReportResult({.call = Call::cgCreateContext}, &context);
  quenvail::RemoveObserver(&arriving);
  quenvail::RemoveObserver(&listener);

  EXPECT_EQ(heard, (std::vector<std::string>{"1 call cgCreateContext",
                                             "2 result cgCreateContext handle 0"}));
  EXPECT_EQ(callsOnly.size(), 1u);
  EXPECT_EQ(quenvail::CallCount(Call::cgCreateContext), contexts + 1);
}

}  // namespace
