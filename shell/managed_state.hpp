// A map from a value's type to one value of that type.  Putting a type that is
// already present keeps the present value.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace zarvo {

class ManagedState {
 public:
  // Returns false (and drops value) when a value of that type is present.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace zarvo
