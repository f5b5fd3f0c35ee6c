/*
 * Reads a command's arguments out of its payload and holds each argument or state read to the
 * command's declared row. check_declared runs before the payload is touched, so a handler that
 * disagrees with the row fails even when the front end sent good data. lookup then finds the value
 * or words the error, and any builds on it to move the value out. misread_ is the state these
 * reads share.
 */
#include "platform/shell/call.h"

#include <fmt/format.h>

#include "support/result.h"

namespace halvo::shell {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

namespace {

std::string_view kind_text(ParamKind kind) {
  switch (kind) {
    case ParamKind::Json: return "required";
    case ParamKind::OptionalJson: return "optional";
    case ParamKind::AppHandle: return "the application handle";
    case ParamKind::Window: return "the window";
    case ParamKind::State: return "a state";
  }
  return "required";
}

}  // namespace

Call::Call(const CommandEntry& command, Payload payload, App& app, Window& window)
    : command_(&command), payload_(std::move(payload)), app_(&app), window_(&window) {}

Status Call::check_declared(std::string_view key, ParamKind kind) {
  const ParamEntry* declared = command_->param(key);
  if (declared && declared->kind == kind) return {};
  std::string text =
      declared ? fmt::format("command `{}` reads `{}` as {}, but declares it {}", command(), key, kind_text(kind),
                             kind_text(declared->kind))
               : fmt::format("command `{}` reads `{}`, which it does not declare", command(), key);
  // Only the first mismatch is kept, so a later one cannot replace the answer already fixed for
  // this call.
  if (misread_.empty()) misread_ = text;
  return fail(std::move(text));
}

Result<const json::Value*> Call::lookup(std::string_view key, ParamKind kind) {
  HALVO_TRY(check_declared(key, kind));
  const bool required = kind == ParamKind::Json;
  const std::string_view command_name = command();
  if (payload_.is_bytes()) {
    return fail(ErrorKind::InvalidArgument,
                invalid_args_text(command_name, key,
                                  fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                                              "payload",
                                              command_name, key)));
  }
  const auto& body = payload_.value();
  if (body.is_object()) {
    auto it = body.find(key);
    if (it != body.end()) return &*it;
  }
  // An absent optional becomes a null pointer, and so does any optional when the body is not an
  // object, for example an array.
  if (!required) return static_cast<const json::Value*>(nullptr);
  return fail(ErrorKind::InvalidArgument,
              invalid_args_text(command_name, key, fmt::format("command {} missing required key {}", command_name, key)));
}

Result<json::Value> Call::any(std::string_view key) {
  HALVO_TRY(lookup(key, ParamKind::Json));
  // Handed over, not copied: the value may be the bulk of the call (the key
  // reads as null afterwards).
  auto& body = *payload_.mutable_value();
  // This second find needs no end check: lookup has just succeeded for the key as required, which
  // proves that the body is an object holding it.
  return std::move(*body.find(key));
}

std::string Call::unregistered_state_text(std::string_view param) const {
  return fmt::format("state not managed for field `{}` on command `{}`: no state of this type is registered", param,
                     command());
}

}  // namespace halvo::shell
