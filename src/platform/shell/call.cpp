#include "platform/shell/call.h"

#include <fmt/format.h>

namespace halvo::shell {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

Call::Call(std::string_view command, Payload payload, App& app, Window& window)
    : command_(command), payload_(std::move(payload)), app_(&app), window_(&window) {}

Result<const json::Value*> Call::lookup(std::string_view key, bool required) const {
  if (payload_.is_bytes()) {
    return fail(invalid_args_text(
        command_, key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_, key)));
  }
  const auto& body = payload_.value();
  if (body.is_object()) {
    auto it = body.find(key);
    if (it != body.end()) return &*it;
  }
  if (!required) return static_cast<const json::Value*>(nullptr);
  return fail(invalid_args_text(command_, key, fmt::format("command {} missing required key {}", command_, key)));
}

Result<json::Value> Call::any(std::string_view key) {
  auto v = lookup(key, true);
  if (!v) return fail(std::move(v.error()));
  // Handed over, not copied: the value may be the bulk of the call (the key
  // reads as null afterwards).
  auto& body = *payload_.mutable_value();
  return std::move(*body.find(key));
}

std::string Call::unregistered_state_text(std::string_view param) const {
  return fmt::format("state not managed for field `{}` on command `{}`: no state of this type is registered", param,
                     command_);
}

}  // namespace halvo::shell
