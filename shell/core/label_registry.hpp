// A label-keyed registry behind one lock: the windows and the web views of
// the application.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

template <class Ref>
class LabelRegistry {
 public:
  // False when the label is taken.
  bool insert(const std::string& label, Ref ref) {
    std::lock_guard lock(mutex_);
    return entries_.emplace(label, std::move(ref)).second;
  }
  Ref find(std::string_view label) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::string(label));
    return it == entries_.end() ? nullptr : it->second;
  }
  bool contains(std::string_view label) const { return find(label) != nullptr; }
  void erase(std::string_view label) {
    std::lock_guard lock(mutex_);
    entries_.erase(std::string(label));
  }
  std::vector<Ref> all() const {
    std::lock_guard lock(mutex_);
    std::vector<Ref> out;
    for (auto& [_, r] : entries_) out.push_back(r);
    return out;
  }
  // fn(entries) under the lock, for one pass over the registry.
  template <class F>
  decltype(auto) with_lock(F&& fn) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(fn)(entries_);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Ref, std::less<>> entries_;
};

}  // namespace zarvo
