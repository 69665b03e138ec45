// A map of bounded size that makes room by dropping its least recently used entry: the GL
// shader, program and vertex array caches and the Cg runtime's compile cache are each one.
// A key may be held more than once (the compile cache keeps a result per version of the files
// a compile included); a lookup takes, among the entries under its key, one the caller accepts.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <unordered_map>
#include <utility>

namespace quenvail {

template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity, Hash hash = Hash())
      : capacity_(capacity), hash_(std::move(hash)) {}

  // The value under the key, now the most recently used; null when there is none.
  Value* Find(const Key& key) {
    return Find(key, [](const Value&) { return true; });
  }

  // A value under the key that the predicate accepts, now the most recently used; null when
  // there is none. The hash only narrows the search; a hit needs the whole key to be equal.
  template <class Predicate>
  Value* Find(const Key& key, Predicate accepts) {
    auto [candidate, end] = index_.equal_range(hash_(key));
    for (; candidate != end; ++candidate) {
      const Position entry = candidate->second;
      if (entry->key == key && accepts(std::as_const(entry->value))) {
        order_.splice(order_.begin(), order_, entry);
        return &entry->value;
      }
    }
    return nullptr;
  }

  // Adds a value under the key, dropping the least recently used entries while the cache is
  // full.
  Value& Insert(Key key, Value value) {
    while (order_.size() >= capacity_ && !order_.empty()) Erase(std::prev(order_.end()));
    const std::size_t hash = hash_(key);
    order_.push_front(Entry{hash, std::move(key), std::move(value)});
    index_.emplace(hash, order_.begin());
    return order_.front().value;
  }

  // Drops every entry whose value the predicate picks.
  template <class Predicate>
  void EraseIf(Predicate picks) {
    for (Position it = order_.begin(); it != order_.end();) {
      const Position next = std::next(it);
      if (picks(std::as_const(it->value))) Erase(it);
      it = next;
    }
  }

  // How many entries have a key the predicate picks.
  template <class Predicate>
  std::size_t CountKeys(Predicate picks) const {
    std::size_t count = 0;
    for (const Entry& entry : order_) count += picks(entry.key) ? 1 : 0;
    return count;
  }

  // Drops the least recently used entry whose key the predicate picks, when there is one.
  template <class Predicate>
  void EraseOldestKey(Predicate picks) {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      if (picks(std::as_const(it->key))) {
        Erase(std::prev(it.base()));
        return;
      }
    }
  }

  void Clear() {
    index_.clear();
    order_.clear();
  }

  std::size_t size() const { return order_.size(); }

 private:
  struct Entry {
    std::size_t hash;  // of the key, to find its place in the index again
    Key key;
    Value value;
  };
  using Position = typename std::list<Entry>::iterator;

  void Erase(Position entry) {
    auto candidate = index_.equal_range(entry->hash).first;
    while (candidate->second != entry) ++candidate;
    index_.erase(candidate);
    order_.erase(entry);
  }

  std::size_t capacity_;
  Hash hash_;
  std::list<Entry> order_;                                // most recently used first
  std::unordered_multimap<std::size_t, Position> index_;  // by the key's hash
};

}  // namespace quenvail
