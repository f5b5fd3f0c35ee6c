// The signing values of the build store; failures are the call's error text.
#include "domains/admin/scripts/git/build/commands/parts.h"
#include "domains/admin/scripts/git/build/signing/bundler_signing.h"
#include "domains/admin/scripts/git/build/signing/signing_store.h"
#include "domains/admin/scripts/git/cleanup/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::build {
namespace {

using shell::Call;

Result<std::string> check_signing_keys_configured(Call&) {
  auto key = read_signing_private_key();
  HALVO_TRY(key);
  auto password = read_signing_password();
  HALVO_TRY(password);
  return shell::answer(key->has_value() && password->has_value());
}

Result<std::string> get_vessa_signing_password(Call&) { return shell::answer_result(read_signing_password()); }

Result<std::string> get_vessa_signing_private_key(Call&) { return shell::answer_result(read_signing_private_key()); }

template <Status (*write)(std::string_view)>
Result<std::string> set_value(Call& call, std::string_view key) {
  auto value = call.arg<std::string>(key);
  HALVO_TRY(value);
  HALVO_TRY(write(*value));
  return shell::answer();
}

Result<std::string> set_vessa_signing_password(Call& call) {
  return set_value<write_signing_password>(call, "password");
}

Result<std::string> set_vessa_signing_private_key(Call& call) {
  return set_value<write_signing_private_key>(call, "privateKey");
}

Result<std::string> setup_vessa_signing_environment(Call&) { return shell::answer_result(arm_bundler_signing()); }

}  // namespace

void bind_signing_commands(shell::Dispatcher& d) {
  shell::Room room(d, cleanup::kCleanupAndBuild);
  using namespace shell::params;
  room.async("check_signing_keys_configured", {app_handle("app")}, check_signing_keys_configured);
  room.async("get_vessa_signing_password", {app_handle("app")}, get_vessa_signing_password);
  room.async("set_vessa_signing_password", {app_handle("app"), arg("password")}, set_vessa_signing_password);
  room.async("setup_vessa_signing_environment", {app_handle("app")}, setup_vessa_signing_environment);
  room.async("get_vessa_signing_private_key", {app_handle("app")}, get_vessa_signing_private_key);
  room.async("set_vessa_signing_private_key", {app_handle("app"), arg("privateKey")}, set_vessa_signing_private_key);
}

}  // namespace halvo::build
