#pragma once
// The release commands answer in the CommandResponse envelope: a value as
// `data`, a failure of their own work as `error`.
#include <string>
#include <variant>

#include "platform/shell/answer.h"
#include "support/json/envelope.h"
#include "support/result.h"

namespace halvo::release {

template <class T>
std::string envelope(const Result<T>& r) {
  return shell::answer_envelope(r);
}

template <class T>
std::string envelope_ok(T value) {
  return shell::answer(json::CommandResponse<T>::ok(std::move(value)));
}

// success true, data null, error null.
inline std::string envelope_done() { return shell::answer(json::CommandResponse<>::ok()); }

}  // namespace halvo::release
