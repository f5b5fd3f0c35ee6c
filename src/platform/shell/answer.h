#pragma once
// Turns a handler's success value into the JSON text of the answer, through
// the JSON record layer: records in field order, values held in memory in
// their own (byte) key order, compact.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "support/json/envelope.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::shell {

// "null": the answer of a command whose result has no content.
inline std::string answer() { return "null"; }

template <class T>
std::string answer(const T& value) {
  if constexpr (std::is_same_v<T, json::OrderedValue>)
    return json::write(value);
  else if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, json::Value>)
    return json::to_text(std::string(std::string_view(value)));
  else
    return json::to_text(value);
}

// A handler's result: the answer of its value, or its error text unchanged.
template <class T>
Result<std::string> answer_result(Result<T> r) {
  HALVO_TRY(r);
  return answer(*r);
}

// A result as the CommandResponse envelope: the value as `data`, or the
// failure's text as `error`; a Status answers `data` null either way.
template <class T>
std::string answer_envelope(const Result<T>& r) {
  using Response = json::CommandResponse<std::conditional_t<std::is_void_v<T>, std::monostate, T>>;
  if constexpr (std::is_void_v<T>)
    return answer(r ? Response::ok() : Response::failure(r.error().text()));
  else
    return answer(r ? Response::ok(*r) : Response::failure(r.error().text()));
}

// A value as the CommandResponse envelope's `data`; success true, error null.
template <class T>
std::string answer_envelope_ok(T value) {
  return answer(json::CommandResponse<T>::ok(std::move(value)));
}

// success true, data null, error null.
inline std::string answer_envelope_done() { return answer(json::CommandResponse<>::ok()); }

}  // namespace halvo::shell
