/*
 * Connects the signing store to the calls of the build screen: the getters and the arming step
 * pass the store's result on directly. The setters write first and give an empty answer only once
 * the write has succeeded.
 */
#include "domains/admin/git/build/commands/signing_commands.h"

#include "domains/admin/git/build/signing/bundler_signing.h"
#include "domains/admin/git/build/signing/signing_store.h"
#include "platform/shell/answer.h"
#include "support/result.h"

namespace halvo::build {

// True only when both the key and the password are present. A value that is absent gives false,
// while a read that fails ends the call with its error.
Result<std::string> check_signing_keys_configured(shell::App&) {
  HALVO_ASSIGN_OR_RETURN(auto key, read_signing_private_key());
  HALVO_ASSIGN_OR_RETURN(auto password, read_signing_password());
  return shell::answer(key.has_value() && password.has_value());
}

Result<std::string> get_vessa_signing_password(shell::App&) { return shell::answer_result(read_signing_password()); }

Result<std::string> set_vessa_signing_password(shell::App&, std::string password) {
  HALVO_TRY(write_signing_password(password));
  return shell::answer();
}

Result<std::string> setup_vessa_signing_environment(shell::App&) { return shell::answer_result(arm_bundler_signing()); }

Result<std::string> get_vessa_signing_private_key(shell::App&) { return shell::answer_result(read_signing_private_key()); }

Result<std::string> set_vessa_signing_private_key(shell::App&, std::string key) {
  HALVO_TRY(write_signing_private_key(key));
  return shell::answer();
}

}  // namespace halvo::build
