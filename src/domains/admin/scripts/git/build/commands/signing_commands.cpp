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


// A value that is absent and a store that cannot be read are kept apart: the first answers false,
// the second ends the call with the error. With a key stored but no password the answer is false.
// Only presence is tested, not content.
Result<std::string> check_signing_keys_configured(shell::App&) {
  auto key = read_signing_private_key();
  HALVO_TRY(key);
  auto password = read_signing_password();
  HALVO_TRY(password);
  return shell::answer(key->has_value() && password->has_value());
}

Result<std::string> get_vessa_signing_password(shell::App&) { return shell::answer_result(read_signing_password()); }

Result<std::string> get_vessa_signing_private_key(shell::App&) { return shell::answer_result(read_signing_private_key()); }

// Stores one value of the signing keys.
template <Status (*write)(std::string_view)>
Result<std::string> set_value(shell::App&, std::string value) {
  // The writer is a template argument, so one body serves both set commands. A failed write
  // returns its error here; success answers without a value.
  HALVO_TRY(write(value));
  return shell::answer();
}

Result<std::string> setup_vessa_signing_environment(shell::App&) { return shell::answer_result(arm_bundler_signing()); }

}  // namespace

// The handlers all take the app first, so "app" leads each name list even though no handler uses
// it. Both instances of set_value have the same type: pairing the wrong writer with a command
// would still compile and would store the value in the other's place.
void bind_signing_commands(shell::Dispatcher& d) {
  shell::Room room(d, cleanup::kCleanupAndBuild);
  room.async("check_signing_keys_configured", shell::handle(&check_signing_keys_configured, {"app"}));
  room.async("get_vessa_signing_password", shell::handle(&get_vessa_signing_password, {"app"}));
  room.async("set_vessa_signing_password", shell::handle(&set_value<write_signing_password>, {"app", "password"}));
  room.async("setup_vessa_signing_environment", shell::handle(&setup_vessa_signing_environment, {"app"}));
  room.async("get_vessa_signing_private_key", shell::handle(&get_vessa_signing_private_key, {"app"}));
  room.async("set_vessa_signing_private_key", shell::handle(&set_value<write_signing_private_key>, {"app", "privateKey"}));
}

}  // namespace halvo::build
