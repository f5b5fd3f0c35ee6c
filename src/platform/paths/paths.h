#pragma once
// The user's folders on XDG locations, each overridable by environment (read
// through the env overlay) so tests and sandboxes use temporary folders:
//   app data      HALVO_DATA_DIR          else $XDG_DATA_HOME/com.halvo.app
//   local data    HALVO_LOCAL_DATA_DIR    else $XDG_DATA_HOME   (~/.local/share)
//   roaming data  HALVO_ROAMING_DATA_DIR  else $XDG_DATA_HOME   (~/.local/share)
//   config        HALVO_CONFIG_DIR        else $XDG_CONFIG_HOME (~/.config)
//   Documents     HALVO_DOCUMENTS_DIR     else XDG_DOCUMENTS_DIR (env or user-dirs.dirs), else ~/Documents
//   cache         HALVO_CACHE_DIR         else $XDG_CACHE_HOME/com.halvo.app (~/.cache/...)
//   runtime       HALVO_RUNTIME_DIR       else $XDG_RUNTIME_DIR/halvo, else /tmp/halvo-<uid>
// The functions only compute paths; nothing is created except by
// ensure_private_dir.
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace halvo::paths {

namespace fs = std::filesystem;

inline constexpr std::string_view kAppIdentifier = "com.halvo.app";

// $HOME, else the password database's entry. Fails when neither gives one.
Result<fs::path> home_dir();
Result<fs::path> app_data_dir();
Result<fs::path> local_data_dir();
// The application's log folder: "Halvo/debug" in the local data folder.
Result<fs::path> log_dir();
Result<fs::path> roaming_data_dir();
// The user's settings folder (the roaming application-data folder of per-user settings).
Result<fs::path> config_dir();
Result<fs::path> documents_dir();
Result<fs::path> cache_dir();
Result<fs::path> runtime_dir();

// Creates `dir` and missing parents; the folder itself gets mode 0700. An
// existing folder must belong to this user; its mode is tightened to 0700.
Status ensure_private_dir(const fs::path& dir);

// ---- Confinement of paths that come from the front end ----------------------

// Resolves `input` inside `allowed_roots`, for a file that is read as well as
// for one that is written or deleted: refuses an empty text or one holding a
// NUL; makes it absolute (relative to the working directory); finds the
// deepest existing ancestor, canonicalises it (symbolic links resolved) and
// appends the rest, in which ".." may not climb back out. The result must lie
// inside one of the roots (each canonicalised too); no roots at all confines
// to nothing and is refused. A final component that is a symbolic link is not
// followed: the result names the link itself (the atomic writer replaces it;
// a reader opens it and so reaches its target), and a link whose target lies
// outside the roots is refused ("Path is outside the allowed folders: ...").
// Returns the resolved path.
Result<fs::path> resolve_confined(std::string_view input, std::span<const fs::path> allowed_roots);

// resolve_confined, then refuses what must never be deleted: the file-system
// root, the home folder and its ancestors, the working directory and its
// ancestors, and any folder holding a `.git` entry.
Result<fs::path> resolve_for_delete(std::string_view input, std::span<const fs::path> allowed_roots);

// The folders an export from the front end may write to: Documents and the
// application data folder.
Result<std::vector<fs::path>> export_roots();

// The deletion check alone, for a path already resolved by resolve_confined.
Status check_deletable(const fs::path& resolved);

// True when `path` equals `root` or lies below it (both taken as given,
// compared component by component).
bool is_within(const fs::path& path, const fs::path& root);

}  // namespace halvo::paths
