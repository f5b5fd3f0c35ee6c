/*
 * Answers libgit2's request for a credential with a key from the SSH agent, once the cases that no
 * agent key can satisfy are turned down.
 */
#include "domains/admin/git/branch/core/ssh_agent_credentials.h"

#include <git2.h>

namespace halvo::branch {

int ssh_agent_credentials(void** out, const char* url, const char* username_from_url, unsigned int allowed_types,
                          int& attempts) {
  (void)url;
  ++attempts;
  if (!username_from_url || !*username_from_url) {
    git_error_set_str(GIT_ERROR_NET, "Die Remote-Adresse nennt keinen Benutzer für die SSH-Anmeldung");
    return -1;
  }
  if (!(allowed_types & GIT_CREDENTIAL_SSH_KEY)) {
    git_error_set_str(GIT_ERROR_NET, "Der Remote verlangt eine Anmeldung ohne SSH-Schlüssel");
    return -1;
  }
  // libgit2 asks again after a refused key, so only call 1 reaches the agent and call 2 ends the
  // transfer instead of repeating the same offer. The caller starts `attempts` at 0 for this.
  if (attempts > 1) {
    git_error_set_str(GIT_ERROR_NET, "Der SSH-Agent-Schlüssel wurde abgelehnt");
    return -1;
  }
  return git_credential_ssh_key_from_agent(reinterpret_cast<git_credential**>(out), username_from_url);
}

}  // namespace halvo::branch
