/*
 * Works out the user's folders from environment values and fallbacks, and confines paths given as
 * text to a set of allowed roots. The folder functions try an override first, then the XDG value,
 * then a place derived from the home folder. resolve_confined resolves links through
 * resolve_existing_prefix and compares the result with the roots by is_within;
 * resolve_write_through and resolve_for_delete start from its answer and add their own steps. No
 * state is kept between calls, so an answer reflects the environment and the disk at that moment.
 */
#include "platform/paths/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/env/env.h"
#include "platform/paths/path_argument.h"
#include "platform/paths/write_through.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::paths {
namespace {

std::optional<fs::path> absolute_env(std::string_view name) {
  auto v = env::get_non_empty(name);
  if (!v) return std::nullopt;
  fs::path p(*v);
  if (!p.is_absolute()) return std::nullopt;  // XDG: relative values are ignored
  return p;
}

// HALVO_* overrides may be relative (made absolute against the working directory).
std::optional<fs::path> override_env(std::string_view name) {
  auto v = env::get_non_empty(name);
  if (!v) return std::nullopt;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(*v), ec);
  // Without a working directory the value is passed on as it was given, and so may still be
  // relative.
  if (ec) return fs::path(*v);
  return p.lexically_normal();
}

Result<fs::path> xdg_data_home() {
  if (auto p = absolute_env("XDG_DATA_HOME")) return *p;
  HALVO_ASSIGN_OR_RETURN(auto home, home_dir());
  return home / ".local" / "share";
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/Documents" style).
std::optional<fs::path> documents_from_user_dirs(const fs::path& home) {
  fs::path config = absolute_env("XDG_CONFIG_HOME").value_or(home / ".config");
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    if (!l.starts_with(key)) continue;
    l.remove_prefix(key.size());
    // The first line with the key decides: a malformed value ends the search, and the caller falls
    // back to its default folder.
    if (l.size() < 2 || l.front() != '"') return std::nullopt;
    auto close = l.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = l.substr(1, close - 1);
    std::string out;
    // With home /home/u, the value $HOME/Docs loses its first 5 characters and becomes
    // /home/u/Docs. Other variables are not expanded; such a value counts as absent.
    if (value.starts_with("$HOME")) {
      out = home.string();
      value.remove_prefix(5);
      out += value;
    } else if (value.starts_with("/")) {
      out = value;
    } else {
      return std::nullopt;
    }
    fs::path p(out);
    if (p.lexically_normal() == home.lexically_normal()) return std::nullopt;  // disabled
    return p;
  }
  return std::nullopt;
}

// Resolves an absolute path the way the file system would: every existing
// component is canonicalised (symbolic links and ".." resolved for real), the
// part that does not exist yet is appended with ".." applied lexically.
Result<fs::path> resolve_existing_prefix(const fs::path& absolute) {
  std::error_code ec;
  fs::path current = absolute.root_path();
  std::vector<fs::path> rest;
  // Starts after the root component, which current already holds.
  for (auto it = std::next(absolute.begin()); it != absolute.end(); ++it) {
    const fs::path& comp = *it;
    std::string c = comp.string();
    if (c.empty() || c == ".") continue;
    // Once a component is missing, what follows is kept as text. For /a/new/../b with only /a on
    // disk, "new" is put aside, ".." takes it off again, and b is then looked up on disk under /a,
    // because rest is empty once more.
    if (!rest.empty()) {
      if (c == "..") rest.pop_back();
      else rest.push_back(comp);
      continue;
    }
    // current has its links resolved already, so its textual parent is the real one. At the root
    // the parent is the root itself, so ".." cannot climb further.
    if (c == "..") {
      current = current.parent_path();
      continue;
    }
    fs::path candidate = current / comp;
    // The link itself is looked at, not its target. A dangling link therefore counts as existing
    // and makes canonical() below fail, instead of passing for a name that is free to create.
    auto st = fs::symlink_status(candidate, ec);
    if (ec || !fs::exists(st)) {
      // A missing entry or a non-folder on the way just means "not there yet". Other errors, such
      // as denied access, refuse the path, since what lies there is unknown.
      if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        return fail(fmt::format("Path cannot be resolved: {}: {}",
                                text::quoted_start(absolute.string()), ec.message()));
      ec.clear();
      rest.push_back(comp);
      continue;
    }
    fs::path canon = fs::canonical(candidate, ec);
    if (ec) return fail(fmt::format("Path cannot be resolved: {}: {}",
                                    text::quoted_start(absolute.string()), ec.message()));
    current = canon;
  }
  for (const auto& r : rest) current /= r;
  return current;
}

// Gives a folder the same link-free form as resolved paths, so that the two can be compared. Where
// resolving fails it falls back to the path made absolute and normalised as text, or to the path
// as given.
fs::path canonical_or_self(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) return p;
  auto r = resolve_existing_prefix(abs);
  return r ? *r : abs.lexically_normal();
}

}  // namespace

Result<fs::path> home_dir() {
  if (auto h = env::get_non_empty("HOME")) return fs::path(*h);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* out = nullptr;
  // A return of 0 with a null result means that the user has no entry, so both are tested. The
  // folder's text lies in buf and is copied into the path before buf goes away.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_dir && *out->pw_dir)
    return fs::path(out->pw_dir);
  return fail("No home folder found");
}

Result<fs::path> app_data_dir() {
  // An override names the folder itself and gets no identifier: HALVO_DATA_DIR=/t gives /t, while
  // XDG_DATA_HOME=/d gives /d/com.halvo.app.
  if (auto p = override_env("HALVO_DATA_DIR")) return *p;
  auto base = xdg_data_home();
  if (!base) return base;
  return *base / std::string(kAppIdentifier);
}

Result<fs::path> local_data_dir() {
  if (auto p = override_env("HALVO_LOCAL_DATA_DIR")) return *p;
  return xdg_data_home();
}

Result<fs::path> log_dir() {
  auto base = local_data_dir();
  if (!base) return base;
  return *base / "Halvo" / "debug";
}

Result<fs::path> roaming_data_dir() {
  if (auto p = override_env("HALVO_ROAMING_DATA_DIR")) return *p;
  return xdg_data_home();
}

Result<fs::path> config_dir() {
  if (auto p = override_env("HALVO_CONFIG_DIR")) return *p;
  if (auto p = absolute_env("XDG_CONFIG_HOME")) return *p;
  HALVO_ASSIGN_OR_RETURN(auto home, home_dir());
  return home / ".config";
}

Result<fs::path> documents_dir() {
  if (auto p = override_env("HALVO_DOCUMENTS_DIR")) return *p;
  if (auto p = absolute_env("XDG_DOCUMENTS_DIR")) return *p;
  auto home = home_dir();
  if (!home) return home;
  if (auto p = documents_from_user_dirs(*home)) return *p;
  return *home / "Documents";
}

Result<fs::path> cache_dir() {
  if (auto p = override_env("HALVO_CACHE_DIR")) return *p;
  if (auto p = absolute_env("XDG_CACHE_HOME")) return *p / std::string(kAppIdentifier);
  auto home = home_dir();
  if (!home) return home;
  return *home / ".cache" / std::string(kAppIdentifier);
}

Result<fs::path> runtime_dir() {
  if (auto p = override_env("HALVO_RUNTIME_DIR")) return *p;
  if (auto p = absolute_env("XDG_RUNTIME_DIR")) return *p / "halvo";
  // /tmp is shared by all users, so the user id in the name keeps their folders apart.
  return fs::path(fmt::format("/tmp/halvo-{}", static_cast<unsigned long>(getuid())));
}

Status ensure_private_dir(const fs::path& dir) {
  if (dir.empty()) return fail("Folder path is empty");
  std::error_code ec;
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    fs::create_directories(dir.parent_path(), ec);
    if (ec) return fail(fmt::format("Cannot create folder {}: {}", dir.parent_path().string(), ec.message()));
  }
  // mkdir sets the mode at creation, so a folder made here is not open to others even for a
  // moment. EEXIST is no error yet: it may stand for a file or a link too, which the checks below
  // sort out.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(fmt::format("Cannot create folder {}: {}", dir.string(), std::strerror(errno)));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    return fail(fmt::format("Cannot inspect folder {}: {}", dir.string(), std::strerror(errno)));
  // stat() overwrites st, so the type, owner and mode tested below are those of the link's target,
  // which is also what chmod() changes.
  if (S_ISLNK(st.st_mode)) {
    // A link is acceptable when it leads to a folder of our own.
    if (::stat(dir.c_str(), &st) != 0)
      return fail(fmt::format("Cannot inspect folder {}: {}", dir.string(), std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return fail(fmt::format("Not a folder: {}", dir.string()));
  if (st.st_uid != getuid()) return fail(fmt::format("Folder belongs to another user: {}", dir.string()));
  // Shared folders (sticky ones such as /tmp, the root, the home folder and
  // its parents) are never narrowed: only a folder of the application's own.
  bool shared = (st.st_mode & S_ISVTX) != 0 || dir.lexically_normal() == dir.root_path();
  // The arguments are in this order on purpose: it asks whether home lies in dir. With home
  // /home/u, both /home/u and /home count as shared, /home/u/.cache does not.
  if (auto home = home_dir(); home && is_within(home->lexically_normal(), dir.lexically_normal())) shared = true;
  if (!shared && (st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
    return fail(fmt::format("Cannot restrict folder {}: {}", dir.string(), std::strerror(errno)));
  return {};
}

// Comparing components rather than characters keeps /data/app2 out of /data/app. An empty root has
// no components and would contain every path, which is why inside_any skips empty ones.
bool is_within(const fs::path& path, const fs::path& root) {
  auto p = path.lexically_normal();
  auto r = root.lexically_normal();
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri) {
    if (ri->empty()) continue;  // trailing separator
    if (pi == p.end() || *pi != *ri) return false;
    ++pi;
  }
  return true;
}

namespace {

bool inside_any(const fs::path& resolved, std::span<const fs::path> roots) {
  for (const auto& root : roots)
    if (!root.empty() && is_within(resolved, canonical_or_self(root))) return true;
  return false;
}

}  // namespace

Result<fs::path> path_argument(std::string_view input) {
  if (input.empty()) return fail("Path is empty");
  if (input.find('\0') != std::string_view::npos) return fail("Path contains a NUL character");
  return fs::path(input);
}

Result<fs::path> resolve_confined(std::string_view input, std::span<const fs::path> allowed_roots) {
  if (auto checked = path_argument(input); !checked) return checked;
  bool any_root = false;
  // A list holding nothing but empty roots is treated like an empty list.
  for (const auto& root : allowed_roots) any_root |= !root.empty();
  if (!any_root) return fail(fmt::format("No folder is allowed for writing: {}", text::quoted_start(input)));
  std::error_code ec;
  fs::path p(input);
  if (!p.is_absolute()) {
    fs::path cwd = fs::current_path(ec);
    if (ec) return fail(fmt::format("Path cannot be resolved: {}: {}", text::quoted_start(input), ec.message()));
    // Joined without normalising, so that a ".." behind a link is resolved on disk by
    // resolve_existing_prefix.
    p = cwd / p;
  }
  // A link as the last component is replaced by the writer, never written
  // through: its folder is resolved, the link keeps its own name.
  std::optional<fs::path> link_target;
  if (p.has_filename() && p.filename() != "." && p.filename() != ".." && fs::is_symlink(fs::symlink_status(p, ec))) {
    auto parent = resolve_existing_prefix(p.parent_path());
    if (!parent) return parent;
    // A relative target is read from the link's own folder; an absolute one replaces that folder
    // in the join.
    auto target = resolve_existing_prefix(fs::absolute(*parent / fs::read_symlink(p, ec), ec).lexically_normal());
    if (!target) return target;
    link_target = *target;
    p = *parent / p.filename();
  }
  // In the link case p is already final; resolving it again would follow the link and lose its
  // name.
  auto resolved = link_target ? Result<fs::path>(p) : resolve_existing_prefix(p);
  if (!resolved) return resolved;
  // Two places count for a link: where it stands and where it leads. Both must lie inside a root.
  if (!inside_any(*resolved, allowed_roots) || (link_target && !inside_any(*link_target, allowed_roots)))
    return fail(fmt::format("Path is outside the allowed folders: {}", text::quoted_start(input)));
  return resolved;
}

Result<fs::path> resolve_write_through(std::string_view input, std::span<const fs::path> allowed_roots) {
  auto resolved = resolve_confined(input, allowed_roots);
  if (!resolved) return resolved;
  fs::path p = *resolved;
  std::error_code ec;
  for (int hops = 0; fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    // Up to 40 links are followed; if the path reached after the 40th is a link as well, the call
    // fails. This also ends a loop of links.
    if (hops == 40) return fail(fmt::format("Too many levels of symbolic links: {}", text::quoted_start(input)));
    fs::path next = fs::read_symlink(p, ec);
    if (ec) return fail(fmt::format("Path cannot be resolved: {}: {}", text::quoted_start(input), ec.message()));
    if (next.is_relative()) next = p.parent_path() / next;
    // A target written with a trailing slash has an empty last component; dropping it brings the
    // real name back for the join below.
    if (!next.has_filename()) next = next.parent_path();
    // Resolves the folder but not the last component, so that the next round of the loop can see
    // whether that is a link again.
    auto folder = resolve_existing_prefix(next.parent_path());
    if (!folder) return folder;
    p = *folder / next.filename();
  }
  // p may have moved away from what resolve_confined accepted, so the end of the chain is tested
  // on its own.
  if (!inside_any(p, allowed_roots))
    return fail(fmt::format("Path is outside the allowed folders: {}", text::quoted_start(input)));
  return p;
}

Result<std::vector<fs::path>> export_roots() {
  // Either folder failing fails the whole call; there is no shorter list.
  HALVO_ASSIGN_OR_RETURN(auto docs, documents_dir());
  HALVO_ASSIGN_OR_RETURN(auto data, app_data_dir());
  return std::vector<fs::path>{docs, data};
}

Status check_deletable(const fs::path& resolved) {
  if (resolved.empty()) return fail("Path is empty");
  fs::path p = resolved.lexically_normal();
  if (p == p.root_path() || !p.has_relative_path()) return fail("Refusing to delete the file-system root");
  // Asks whether home lies in p, so it covers home and its ancestors but leaves folders below home
  // deletable. Home is resolved first because p has its links resolved.
  if (auto home = home_dir(); home && is_within(canonical_or_self(*home), p))
    return fail(fmt::format("Refusing to delete the home folder or a folder containing it: {}",
                            text::quoted_start(p.string())));
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec && is_within(canonical_or_self(cwd), p))
    return fail(fmt::format("Refusing to delete the working directory or a folder containing it: {}",
                            text::quoted_start(p.string())));
  // Any kind of .git entry counts, a plain file or a dangling link included, since the entry
  // itself is examined and not its target.
  if (fs::is_directory(p, ec) && fs::exists(fs::symlink_status(p / ".git", ec)))
    return fail(fmt::format("Refusing to delete a folder holding .git: {}", text::quoted_start(p.string())));
  return {};
}

Result<fs::path> resolve_for_delete(std::string_view input, std::span<const fs::path> allowed_roots) {
  auto resolved = resolve_confined(input, allowed_roots);
  if (!resolved) return resolved;
  // The check applies to the resolved path, so a caller must delete the path returned here and not
  // its own input.
  HALVO_TRY(check_deletable(*resolved));
  return resolved;
}

}  // namespace halvo::paths
