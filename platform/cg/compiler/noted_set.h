// A hash set of what the checker notes per list (a function's calls, the globals it names, the
// member paths it reads), so that noting an item again costs constant time instead of a search
// of the list. An item is a node's address, with a member path below it for reads. Most lists
// are short, and searching a short one costs less than hashing: the set holds a list's items
// past its first kSearched only (see Noted).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quenvail::cgc {

class NotedSet {
 public:
  using Path = std::span<const std::string_view>;
  static constexpr std::size_t kSearched = 16;

  // Whether a list of `size` items holds the item: `same(i)` tells whether its item i is the
  // one, for i below kSearched; past them the set answers, and takes the item when it is new
  // (the caller then appends it to the list).
  template <class Same>
  bool Noted(std::size_t size, const Same& same, int list, const void* item, Path path = {}) {
    for (std::size_t i = 0; i < size && i < kSearched; ++i)
      if (same(i)) return true;
    return size >= kSearched && !Insert(list, item, path);
  }

  // True when (list, item, path) was not in the set yet; it is then.
  bool Insert(int list, const void* item, Path path = {});
  bool Contains(int list, const void* item, Path path = {}) const;
  void Reserve(std::size_t count) { entries_.reserve(count); }

 private:
  struct Entry {
    int list;
    const void* item;
    std::vector<std::string_view> path;
  };
  // A probe that points at its path, so that a lookup copies nothing.
  struct View {
    int list;
    const void* item;
    Path path;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const View& v) const;
    std::size_t operator()(const Entry& e) const { return (*this)(View{e.list, e.item, e.path}); }
  };
  struct Equal {
    using is_transparent = void;
    static View Of(const Entry& e) { return View{e.list, e.item, e.path}; }
    static const View& Of(const View& v) { return v; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const View& x = Of(a);
      const View& y = Of(b);
      return x.list == y.list && x.item == y.item &&
             std::equal(x.path.begin(), x.path.end(), y.path.begin(), y.path.end());
    }
  };
  std::unordered_set<Entry, Hash, Equal> entries_;
};

}  // namespace quenvail::cgc
