#pragma once
// The SSH-agent credential callback for libgit2 transfers: asks the SSH agent
// for a key for the user named in the remote URL; fails for a URL without a
// user name, for a remote that accepts no SSH key, and once the agent's key
// has been refused. `attempts` counts the calls of one transfer.
namespace halvo::branch {

int ssh_agent_credentials(void** out, const char* url, const char* username_from_url, unsigned int allowed_types,
                          int& attempts);

}  // namespace halvo::branch
