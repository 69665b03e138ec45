#pragma once

#include <tuple>

namespace quenvail::d3d9::gl {

// One GL state call with the arguments it was last made with: a call with the same arguments
// again is skipped, so an unchanged state costs neither the call nor the driver's
// re-validation of the state it belongs to.
template <class... Args>
class ShadowedCall {
 public:
  template <class Call>
  void operator()(Call call, Args... args) {
    const std::tuple<Args...> value{args...};
    if (known_ && value == last_) return;
    last_ = value;
    known_ = true;
    call(args...);
  }

  // Whether the last call was made with these arguments.
  bool Holds(Args... args) const { return known_ && last_ == std::tuple<Args...>{args...}; }

 private:
  std::tuple<Args...> last_{};
  bool known_ = false;  // nothing is assumed of GL's state until the first call
};

}  // namespace quenvail::d3d9::gl
