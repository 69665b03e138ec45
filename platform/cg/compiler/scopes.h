// The checker's scopes: each name maps to its innermost declaration and the depth it was made
// at; leaving a scope restores what its declarations shadowed. Hashing keeps programs with
// thousands of variables from checking in quadratic time.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ast.h"
#include "quenvail/cgc/diagnostics.h"

namespace quenvail::cgc {

class Scopes {
 public:
  explicit Scopes(Diagnostics& diagnostics) : diag_(diagnostics) { visible_.reserve(64); }

  void Push() { scopes_.push_back(shadowed_.size()); }
  void Pop();
  // Declares `var` in the innermost scope; a second declaration of its name there is an error,
  // as is a local of the function's outermost block that hides a parameter.
  void Add(const ast::VarDecl* var);
  // The innermost declaration of `name`; null when there is none.
  const ast::VarDecl* Lookup(std::string_view name) const;
  bool AtFileScope() const { return scopes_.empty(); }

 private:
  struct Visible {
    const ast::VarDecl* decl = nullptr;
    int depth = 0;
  };
  struct Shadowed {
    std::string_view name;
    Visible previous;
  };

  Diagnostics& diag_;
  // The tables live in place as long as a shader's names fit (beyond that, on the heap), so
  // that checking an ordinary program allocates nothing for them.
  std::byte memory_[8192];
  std::pmr::monotonic_buffer_resource arena_{memory_, sizeof memory_};
  std::pmr::unordered_map<std::string_view, Visible> visible_{&arena_};
  std::pmr::vector<Shadowed> shadowed_{&arena_};
  std::pmr::vector<std::size_t> scopes_{&arena_};
};

}  // namespace quenvail::cgc
