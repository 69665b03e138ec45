// The walk over the call graph that finds what the entry reaches: iterative, so that a chain of
// calls as long as a program can hold takes no stack, and linear in the functions and calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "check.h"

namespace quenvail::cgc {

class Reachability {
 public:
  // `functions` must outlive the walk and not change during it.
  explicit Reachability(const std::vector<FunctionInfo>& functions);

  // Walks from `root` through every function it calls that no earlier Walk reached: each is
  // passed to `reached` after the functions it calls (callees before callers); a call into a
  // function whose walk is still open, recursion, passes that function to `recursive`.
  // Functions without a definition in `functions` are skipped.
  void Walk(const ast::FunctionDecl* root, const std::function<void(const FunctionInfo&)>& reached,
            const std::function<void(const ast::FunctionDecl*)>& recursive);

 private:
  enum class State : std::uint8_t { Unseen, Open, Done };
  struct Frame {
    std::size_t function;  // index in functions_
    std::size_t nextCall;  // index in its calls
  };

  // Opens `fn` when it is neither open nor done, reporting recursion when it is open.
  void Enter(const ast::FunctionDecl* fn,
             const std::function<void(const ast::FunctionDecl*)>& recursive);

  const std::vector<FunctionInfo>& functions_;
  std::unordered_map<const ast::FunctionDecl*, std::size_t> index_;
  std::vector<State> state_;
  std::vector<Frame> path_;
};

}  // namespace quenvail::cgc
