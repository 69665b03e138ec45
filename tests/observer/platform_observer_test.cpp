// The one place the platform reports its calls: who hears them, in what order, with what, and
// the counts kept whether anyone listens or not.
#include "quenvail/platform_observer.h"

#include <gtest/gtest.h>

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

}  // namespace
