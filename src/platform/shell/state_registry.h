#pragma once
// Shared state of the subsystems, one value per type. Registering a second
// value of a type keeps the first one.
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "support/sync/mutex.h"

namespace halvo::shell {

class StateRegistry {
 public:
  // True when the value was stored, false when a value of that type was already present.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    sync::Lock lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The registered value of type T, or null.
  template <class T>
  std::shared_ptr<T> get() const {
    sync::Lock lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable sync::Mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_ HALVO_GUARDED_BY(mutex_);
};

}  // namespace halvo::shell
