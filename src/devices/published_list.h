#pragma once
#include <atomic>
#include <memory>
#include <vector>

// A list that one thread rebuilds while others read it. Each run publishes a whole new list and
// never changes it afterwards; a reader keeps the snapshot it took for as long as it needs it
// (a model holds the one it was made over), so no reader ever sees a list being rebuilt.
template <class T>
using list_snapshot = std::shared_ptr<const std::vector<T>>;

template <class T>
class published_list {
 public:
  list_snapshot<T> get() const { return current.load(std::memory_order_acquire); }
  void publish(std::vector<T> list) {
    current.store(std::make_shared<const std::vector<T>>(std::move(list)), std::memory_order_release);
  }

 private:
  std::atomic<list_snapshot<T>> current{std::make_shared<const std::vector<T>>()};
};
