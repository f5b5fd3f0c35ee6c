#pragma once
// The folder that holds the bridge's socket. It must be a real folder (not a
// symbolic link), belong to this user and be closed to everyone else (0700):
// with no XDG_RUNTIME_DIR it lies in /tmp, where another local user could
// create it first and listen in our place.
#include <filesystem>

#include "support/result.h"

namespace halvo::shell::bridge {

// For the server: creates the folder (0700; missing parents as usual) and
// checks it without following a link. A folder that fails the checks is
// refused, never changed.
Status prepare_socket_dir(const std::filesystem::path& dir);

// For a client, before it sends anything: the same checks on an existing folder.
Status check_socket_dir(const std::filesystem::path& dir);

}  // namespace halvo::shell::bridge
