#pragma once
// Shared state of the subsystems, one value per type. Registering a second
// value of a type keeps the first one.
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace halvo::shell {

class StateRegistry {
 public:
  // True when the value was stored, false when a value of that type was already present.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The registered value of type T, or null.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace halvo::shell
