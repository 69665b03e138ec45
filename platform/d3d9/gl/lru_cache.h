// A map of bounded size that makes room by dropping its least recently used entry: the GL
// shader, program and vertex array caches are each one.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace quenvail::d3d9::gl {

template <class Key, class Value>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity) : capacity_(capacity) {}

  // The value under the key, now the most recently used; null when there is none.
  Value* Find(const Key& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second.order);
    return &found->second.value;
  }

  // Adds a value under a key not in the cache, dropping the least recently used entries while
  // the cache is full.
  Value& Insert(const Key& key, Value value) {
    while (entries_.size() >= capacity_ && !order_.empty()) {
      entries_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_front(key);
    auto added = entries_.emplace(key, Entry{std::move(value), order_.begin()}).first;
    return added->second.value;
  }

  // Drops every entry whose value the predicate picks.
  template <class Predicate>
  void EraseIf(Predicate picks) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (!picks(it->second.value)) {
        ++it;
        continue;
      }
      order_.erase(it->second.order);
      it = entries_.erase(it);
    }
  }

  void Clear() {
    entries_.clear();
    order_.clear();
  }

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Value value;
    typename std::list<Key>::iterator order;
  };
  std::size_t capacity_;
  std::unordered_map<Key, Entry> entries_;
  std::list<Key> order_;  // most recently used first
};

}  // namespace quenvail::d3d9::gl
