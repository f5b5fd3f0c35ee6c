#pragma once
// Turns a handler's success value into the JSON text of the answer.
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace halvo::shell {

// Compact JSON text; nothing escaped beyond quote, backslash and control characters.
std::string json_text(const nlohmann::json& value);

// "null" for a result without content.
inline std::string answer() { return "null"; }

template <class T>
std::string answer(const T& value) {
  if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return json_text(nlohmann::json(std::string(std::string_view(value))));
  } else {
    return json_text(nlohmann::json(value));
  }
}

}  // namespace halvo::shell
