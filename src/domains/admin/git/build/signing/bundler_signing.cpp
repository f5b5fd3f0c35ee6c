/*
 * Holds the bundler's signing values in one process-wide map that is touched only under
 * armed_mutex. The map is replaced as a whole, so it has either both variables or none, and
 * readers get their own copy.
 */
#include "domains/admin/git/build/signing/bundler_signing.h"

#include <optional>

#include "domains/admin/git/build/signing/signing_store.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::build {
namespace {

sync::Mutex armed_mutex;
std::map<std::string, std::string> armed HALVO_GUARDED_BY(armed_mutex);

bool holds_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

// The store is read and the values are checked before the lock is taken; a failure or a missing
// value leaves an earlier pair armed.
Result<bool> arm_bundler_signing() {
  HALVO_ASSIGN_OR_RETURN(auto key, read_signing_private_key());
  HALVO_ASSIGN_OR_RETURN(auto password, read_signing_password());
  if (!key || !password) return false;
  if (holds_nul(*key) || holds_nul(*password))
    return fail("The signing values contain a NUL character and cannot be handed to the bundler");
  sync::Lock lock(armed_mutex);
  armed = {{kSigningKeyVariable, std::move(*key)}, {kSigningPasswordVariable, std::move(*password)}};
  return true;
}

std::map<std::string, std::string> bundler_signing_variables() {
  sync::Lock lock(armed_mutex);
  return armed;
}

void disarm_bundler_signing() {
  sync::Lock lock(armed_mutex);
  armed.clear();
}

}  // namespace halvo::build
