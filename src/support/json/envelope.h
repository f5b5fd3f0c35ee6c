#pragma once
// The two result envelopes many commands answer with. Both are always written with all three
// keys in their order; a field holding none is written as null.
//   {"success":true,"data":...,"error":null}
//   {"success":false,"message":"Commit-Nachricht leer!","data":null}
#include <optional>
#include <string>
#include <variant>

#include "support/json/json.h"

namespace halvo::json {

// T: the command's payload type; std::monostate for commands without one (data is always null).
template <class T = std::monostate>
struct CommandResponse {
  bool success = false;
  std::optional<T> data;
  std::optional<std::string> error;

  static CommandResponse ok(T value) { return CommandResponse{true, std::move(value), std::nullopt}; }
  static CommandResponse ok()
    requires std::is_same_v<T, std::monostate>
  {
    return CommandResponse{true, std::nullopt, std::nullopt};
  }
  static CommandResponse failure(std::string why) { return CommandResponse{false, std::nullopt, std::move(why)}; }

  bool operator==(const CommandResponse&) const = default;
};

struct MessageResponse {
  bool success = false;
  std::string message;
  std::optional<Value> data;

  static MessageResponse ok(std::string message, std::optional<Value> data = std::nullopt) {
    return MessageResponse{true, std::move(message), std::move(data)};
  }
  static MessageResponse refused(std::string message) { return MessageResponse{false, std::move(message), std::nullopt}; }

  bool operator==(const MessageResponse&) const = default;
};

template <class T>
struct Record<CommandResponse<T>> {
  using C = CommandResponse<T>;
  static constexpr std::string_view name = "CommandResponse";
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(success, data, error));
};

template <>
struct Record<MessageResponse> {
  using C = MessageResponse;
  static constexpr std::string_view name = "MessageResponse";
  static constexpr auto fields = std::make_tuple(HALVO_FIELDS(success, message, data));
};

}  // namespace halvo::json
