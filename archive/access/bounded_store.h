// A store of shared values under ordered keys, bounded by the memory its values hold: past
// its budget the least recently used values leave (a value still held by a caller lives on
// with that caller). The one shape behind the shared memory of random access: the cache of
// inflated pieces, the access points and the idle cursors. Thread-safe.
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zond {

template <typename Key, typename Value>
class BoundedStore {
 public:
  explicit BoundedStore(size_t budget) : budget_(budget) {}
  BoundedStore(const BoundedStore&) = delete;
  BoundedStore& operator=(const BoundedStore&) = delete;

  // Keeps value under key (replacing what was there) as the most recently used one, then
  // lets the least recently used others go while the store holds more than its budget.
  void Put(const Key& key, std::shared_ptr<Value> value, size_t footprint) {
    std::lock_guard<std::mutex> lock(mutex_);
    EraseLocked(key);
    order_.push_front(key);
    items_.emplace(key, Item{std::move(value), footprint, order_.begin()});
    held_ += footprint;
    while (held_ > budget_ && order_.size() > 1) EraseLocked(order_.back());
  }

  // The value under key (now the most recently used), or null.
  std::shared_ptr<Value> Get(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = items_.find(key);
    if (found == items_.end()) return nullptr;
    Touch(found->second);
    return found->second.value;
  }

  // The item with the greatest key not above `key` and not below `low`, or none.
  std::optional<std::pair<Key, std::shared_ptr<Value>>> Floor(const Key& low, const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = items_.upper_bound(key);
    if (found == items_.begin()) return std::nullopt;
    --found;
    if (found->first < low) return std::nullopt;
    Touch(found->second);
    return std::make_pair(found->first, found->second.value);
  }

  // Removes the value under key and gives it to the caller (null when there is none).
  std::shared_ptr<Value> Take(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = items_.find(key);
    if (found == items_.end()) return nullptr;
    std::shared_ptr<Value> value = std::move(found->second.value);
    EraseLocked(key);
    return value;
  }

  // Removes every value whose key lies in [low, high].
  void EraseRange(const Key& low, const Key& high) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.lower_bound(low);
    while (it != items_.end() && !(high < it->first)) {
      held_ -= it->second.footprint;
      order_.erase(it->second.place);
      it = items_.erase(it);
    }
  }

  size_t held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }

 private:
  struct Item {
    std::shared_ptr<Value> value;
    size_t footprint;
    typename std::list<Key>::iterator place;
  };

  void Touch(Item& item) { order_.splice(order_.begin(), order_, item.place); }

  void EraseLocked(const Key& key) {
    const auto found = items_.find(key);
    if (found == items_.end()) return;
    held_ -= found->second.footprint;
    order_.erase(found->second.place);
    items_.erase(found);
  }

  const size_t budget_;
  mutable std::mutex mutex_;
  std::map<Key, Item> items_;
  std::list<Key> order_;  // most recently used first
  size_t held_ = 0;
};

}  // namespace zond
