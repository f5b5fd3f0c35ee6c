#pragma once
// Errors are values: an operation returns its result or the display text of
// what went wrong ("Context: cause").
#include <expected>
#include <string>

namespace halvo {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected<std::string>(std::move(text)); }

}  // namespace halvo
