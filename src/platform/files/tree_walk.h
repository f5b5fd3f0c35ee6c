#pragma once
// A recursive walk of a folder, depth first: the root entry first, then each
// folder's entries in the order the file system lists them (no sorting), a
// folder followed at once by everything below it. Entries that cannot be read
// are skipped silently. Folders are read whole before their entries are
// visited, so only one folder handle is open at a time whatever the depth.
//
// Without `follow_links`, a symbolic link below the root is reported as what
// it points to (a link to a regular file is a regular file) but a link to a
// folder is not entered; the root itself is always followed. With
// `follow_links`, linked folders are entered too, and a link back into a
// folder being walked (a loop) is skipped; but the walk never leaves its
// root: a link whose target (all links on the way resolved) lies outside the
// root is reported as `other`, whether it leads to a file or a folder, so
// nothing outside is listed or opened (a link to "/" in a project is common).
#include <functional>
#include <string>
#include <string_view>

namespace halvo::files {

enum class EntryKind { file, folder, other };  // file: a regular file

struct WalkEntry {
  std::string_view path;  // the root text joined with `relative` by "/"
  std::string_view relative;  // "" for the root itself
  std::string_view name;      // the last component ("" for the root)
  EntryKind kind = EntryKind::other;
  bool is_link = false;  // a symbolic link below the root
};

enum class Visit { go_on, skip_folder };  // skip_folder: do not enter this folder

struct WalkOptions {
  bool follow_links = false;
};

void walk_tree(std::string_view root, const std::function<Visit(const WalkEntry&)>& visit,
               WalkOptions options = {});

}  // namespace halvo::files
