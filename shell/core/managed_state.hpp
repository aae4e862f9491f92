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
    return values_.emplace(key<T>(), std::move(value)).second;
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key<T>());
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  // Keyed by the pointer type, which is complete even where T is only
  // declared.
  template <class T>
  static std::type_index key() {
    return std::type_index(typeid(std::shared_ptr<T>));
  }

  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace zarvo
