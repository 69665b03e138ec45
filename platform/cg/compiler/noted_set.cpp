#include "noted_set.h"

#include <functional>

namespace quenvail::cgc {

std::size_t NotedSet::Hash::operator()(const View& v) const {
  // Combined as boost::hash_combine does.
  std::size_t h = std::hash<const void*>{}(v.item) ^ static_cast<std::size_t>(v.list);
  for (std::string_view name : v.path)
    h ^= std::hash<std::string_view>{}(name) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

bool NotedSet::Insert(int list, const void* item, Path path) {
  if (Contains(list, item, path)) return false;
  entries_.insert(Entry{list, item, std::vector<std::string_view>(path.begin(), path.end())});
  return true;
}

bool NotedSet::Contains(int list, const void* item, Path path) const {
  return entries_.find(View{list, item, path}) != entries_.end();
}

}  // namespace quenvail::cgc
