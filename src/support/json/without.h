#pragma once
// A described record written without some of its fields, for bodies that
// leave out what the receiver sets itself (timestamps, the row's own key):
//
//   json::to_text_without(item, {"created_at", "updated_at"})
//
// The other fields keep their order and writers; keys are the wire keys.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/json/json.h"

namespace halvo::json {

template <class T>
  requires detail::Described<T>
std::string to_text_without(const T& x, std::initializer_list<std::string_view> left_out) {
  using C = detail::RecordCodec<T>;
  const auto& keys = C::info().keys;
  auto kept = [&](std::size_t i) { return std::find(left_out.begin(), left_out.end(), keys[i]) == left_out.end(); };
  std::string out = "{";
  bool first = true;
  for (std::size_t i = 0; i < C::N; ++i)
    if (kept(i)) C::write_field(i, out, x, first);
  out += '}';
  return out;
}

}  // namespace halvo::json
