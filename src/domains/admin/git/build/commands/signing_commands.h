#pragma once
// The signing values of the build store; failures are the call's error text.
#include <string>

#include "support/result.h"

namespace halvo::shell {
class App;
}

namespace halvo::build {

Result<std::string> check_signing_keys_configured(shell::App&);
Result<std::string> get_vessa_signing_password(shell::App&);
Result<std::string> set_vessa_signing_password(shell::App&, std::string password);
Result<std::string> setup_vessa_signing_environment(shell::App&);
Result<std::string> get_vessa_signing_private_key(shell::App&);
Result<std::string> set_vessa_signing_private_key(shell::App&, std::string key);

}  // namespace halvo::build
