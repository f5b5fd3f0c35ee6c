#include "support/json/release.h"

#include <vector>

#include "support/json/json.h"

namespace halvo::json {
namespace {

// The last value of an array or object, or null when it is empty.
Value* last_of(Value& container) {
  if (container.is_array()) {
    auto& values = container.get_ref<Value::array_t&>();
    return values.empty() ? nullptr : &values.back();
  }
  auto& members = container.get_ref<Value::object_t&>();
  return members.empty() ? nullptr : &std::prev(members.end())->second;
}

void drop_last(Value& container) {
  if (container.is_array())
    container.get_ref<Value::array_t&>().pop_back();
  else
    container.get_ref<Value::object_t&>().erase(std::prev(container.get_ref<Value::object_t&>().end()));
}

bool holds_values(const Value& v) { return v.is_structured() && !v.empty(); }

}  // namespace

void release(nlohmann::json& value) noexcept {
  // The containers being emptied, from `value` down to the innermost: each
  // holds the next as its last value.
  std::vector<Value*> path;
  try {
    if (holds_values(value)) path.push_back(&value);
    while (!path.empty()) {
      Value& container = *path.back();
      Value* last = last_of(container);
      if (!last) {
        path.pop_back();  // empty now: its own container drops it
      } else if (holds_values(*last)) {
        path.push_back(last);
      } else {
        drop_last(container);
      }
    }
  } catch (...) {
    // No room for the path: the library's destructor lets the rest go.
  }
  value = nullptr;
}

}  // namespace halvo::json
