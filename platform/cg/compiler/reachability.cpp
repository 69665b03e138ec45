#include "reachability.h"

namespace quenvail::cgc {

Reachability::Reachability(const std::vector<FunctionInfo>& functions)
    : functions_(functions), state_(functions.size(), State::Unseen) {
  index_.reserve(functions.size());
  for (std::size_t i = 0; i < functions.size(); ++i) index_.emplace(functions[i].decl, i);
}

void Reachability::Enter(const ast::FunctionDecl* fn,
                         const std::function<void(const ast::FunctionDecl*)>& recursive) {
  auto it = index_.find(fn);
  if (it == index_.end()) return;
  State& state = state_[it->second];
  if (state == State::Done) return;
  if (state == State::Open) {
    recursive(fn);
    return;
  }
  state = State::Open;
  path_.push_back(Frame{it->second, 0});
}

void Reachability::Walk(const ast::FunctionDecl* root,
                        const std::function<void(const FunctionInfo&)>& reached,
                        const std::function<void(const ast::FunctionDecl*)>& recursive) {
  Enter(root, recursive);
  while (!path_.empty()) {
    Frame& top = path_.back();
    const FunctionInfo& info = functions_[top.function];
    if (top.nextCall < info.calls.size()) {
      Enter(info.calls[top.nextCall++], recursive);  // may grow path_: `top` is not used after
      continue;
    }
    state_[top.function] = State::Done;
    path_.pop_back();
    reached(info);
  }
}

}  // namespace quenvail::cgc
