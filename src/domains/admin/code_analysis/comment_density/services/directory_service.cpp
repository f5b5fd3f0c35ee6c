#include "domains/admin/code_analysis/comment_density/services/directory_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/files/tree_walk.h"
#include "platform/shell/spread.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::comment_density {
namespace {

// A text holding NUL would name a shorter path: it names nothing.
bool stat_ok(const fs::path& p) {
  if (p.native().find('\0') != std::string::npos) return false;
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// The walk's extension set; rs and toml only below the back-end folder.
bool extension_accepted(std::string_view ext, bool backend_root) {
  static constexpr std::array<std::string_view, 21> common{"ts",  "tsx", "js",   "jsx", "css", "html", "json",
                                                           "py",  "java", "kt",  "swift", "c",  "cpp",  "h",
                                                           "hpp", "cs",  "php",  "go",  "md",  "yml",  "yaml"};
  if (backend_root && (ext == "rs" || ext == "toml")) return true;
  for (auto e : common)
    if (e == ext) return true;
  return false;
}

// The extension of a file name, lower case; none for a name without a dot,
// with its only dot in front, or whose extension is not valid UTF-8.
std::optional<std::string> lower_extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view ext = name.substr(dot + 1);
  bool ascii = true;
  for (char c : ext)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) return text::to_ascii_lower(ext);
  if (!text::is_valid_utf8(ext)) return std::nullopt;
  return text::to_lower(ext);
}

std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// The components of a path, without empty and "." ones.
std::vector<std::string> components(const fs::path& p) {
  std::vector<std::string> out;
  for (const auto& c : p) {
    const auto& s = c.native();
    if (s.empty() || s == ".") continue;
    out.push_back(s);
  }
  return out;
}

// `path` relative to `base` when it lies below it (or is it: ""), compared
// component by component; none otherwise.
std::optional<std::string> relative_below(const fs::path& path, const fs::path& base) {
  auto p = components(path);
  auto b = components(base);
  if (b.size() > p.size()) return std::nullopt;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (p[i] != b[i]) return std::nullopt;
  std::string rel;
  for (std::size_t i = b.size(); i < p.size(); ++i) {
    if (!rel.empty()) rel += '/';
    rel += p[i];
  }
  return rel;
}

std::string join_rel(const std::string& prefix, std::string_view rel) {
  if (prefix.empty()) return std::string(rel);
  if (rel.empty()) return prefix;
  std::string s = prefix;
  s += '/';
  s += rel;
  return s;
}

std::string list_item(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string list_text(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += list_item(items[i]);
  }
  return out + "]";
}

// Folders below which every file is excluded, proved from the exclude list:
// a literal "L/**" excludes everything whose candidate is L or below it, a
// literal "**/N/**" everything below a folder named N.
class Pruner {
 public:
  explicit Pruner(const std::vector<std::string>& patterns) {
    for (const auto& p : patterns) {
      std::string_view s = p;
      if (s.size() < 4 || !s.ends_with("/**")) continue;
      s.remove_suffix(3);
      bool any_folder = s.starts_with("**/");
      if (any_folder) s.remove_prefix(3);
      if (s.empty() || s.find_first_of("*?[]{}\\") != std::string_view::npos) continue;
      if (any_folder) {
        if (s.find('/') == std::string_view::npos) names_.emplace_back(s);
      } else {
        prefixes_.emplace_back(s);
      }
    }
  }

  bool empty() const { return names_.empty() && prefixes_.empty(); }

  bool excludes_below(std::string_view candidate) const {
    for (const auto& l : prefixes_)
      if (candidate == l || (candidate.starts_with(l) && candidate.size() > l.size() && candidate[l.size()] == '/'))
        return true;
    if (names_.empty()) return false;
    std::size_t at = 0;
    while (at <= candidate.size()) {
      auto end = candidate.find('/', at);
      if (end == std::string_view::npos) end = candidate.size();
      auto part = candidate.substr(at, end - at);
      for (const auto& n : names_)
        if (part == n) return true;
      at = end + 1;
    }
    return false;
  }

 private:
  std::vector<std::string> prefixes_;
  std::vector<std::string> names_;
};

struct Counters {
  std::uint64_t scanned = 0, ext_ok = 0, excluded = 0, included = 0;
};

// A root's place below the project root, which the candidates of its files
// start with.
struct RootPlace {
  std::optional<std::string> below;  // none: the root lies outside the project
  std::string project_prefix;
};

// A file of an accepted extension, as the walk met it: its path as the file
// system spells it and where its part below its root begins.
struct Candidate {
  std::string native;
  std::size_t relative_at = 0;
  std::size_t root = 0;  // into the collector's root places
};

// Fewest candidates worth a worker of their own for the pattern matching.
constexpr std::size_t kMatchChunk = 256;

// How many levels below a root of few folders are listed before the walk is
// spread over the workers.
constexpr int kWiderLevels = 3;

// A pattern list and its compiled set.
struct Patterns {
  const std::vector<std::string>& list;
  const glob::GlobSet& set;
};

// The walk lists the folders and keeps the files of an accepted extension;
// the patterns are then matched on the workers, each file by its index, so
// the files keep the walk's order.
class Collector {
 public:
  Collector(const fs::path& project, const Patterns& include, const Patterns& exclude, const Pruner* pruner)
      : project_(project), include_(include.set), exclude_(exclude.set), include_patterns_(include.list),
        exclude_patterns_(exclude.list), pruner_(pruner) {}

  // Lists the root's own entries; each folder right below it is walked
  // later, on the workers, by walk_below().
  void walk(const fs::path& root) {
    std::string root_text = root.native();
    auto below = relative_below(root, project_);
    Root r;
    r.backend = path_text(root_text).find("src-vessa") != std::string::npos;
    r.place = {below, below ? slashes(path_text(*below)) : std::string()};
    r.relative_at = root_text.size() + (!root_text.empty() && root_text.back() != '/' ? 1 : 0);
    roots_.push_back(std::move(r));
    const std::size_t root_index = roots_.size() - 1;

    const std::size_t first_unit = units_.size();
    files::walk_tree(root_text, [&](const files::WalkEntry& e) {
      bool own_folder = e.kind == files::EntryKind::folder && !e.is_link && !e.relative.empty();
      if (!own_folder) return visit(e, root_index, inline_unit(units_, root_index));
      if (pruned(e, roots_[root_index])) return files::Visit::skip_folder;
      units_.push_back({std::string(e.path), root_index, {}, {}});
      return files::Visit::skip_folder;
    });
    spread_wider(first_unit);
  }

  // Walks the folders that walk() left for later, on the workers, and puts
  // what they hold in walk order.
  void walk_below() {
    shell::spread_over_workers(units_.size(), [&](std::size_t k) {
      Unit& unit = units_[k];
      if (unit.folder.empty()) return;
      files::walk_tree(unit.folder, [&](const files::WalkEntry& e) {
        if (e.relative.empty()) return files::Visit::go_on;  // the folder itself, seen by walk()
        return visit(e, unit.root, unit);
      });
    });
    for (auto& unit : units_) {
      counters_.scanned += unit.scanned;
      counters_.ext_ok += unit.ext_ok;
      for (auto& c : unit.candidates) candidates_.push_back(std::move(c));
    }
    units_.clear();
  }

  // Matches the candidates of every walk so far against the patterns: the
  // files, in walk order, and the counters complete.
  void match() {
    const std::size_t n = candidates_.size();
    // 0: excluded, 1: included, 2: neither.
    std::vector<unsigned char> outcome(n, 2);
    std::vector<std::string> paths(n);
    // Workers matching through one compiled expression share its match cache
    // and got barely faster than one thread: each slice after the first
    // matches with sets of its own, which cost far less to build than to
    // share. Sets decided by string comparison share nothing.
    const std::size_t slices = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                                     (n + kMatchChunk - 1) / kMatchChunk);
    const bool shareable = include_.literal() && exclude_.literal();
    shell::spread_over_workers(slices, [&](std::size_t slice) {
      std::optional<glob::GlobSet> own_include, own_exclude;
      if (slice > 0 && !shareable) {
        if (auto set = glob::GlobSet::build(include_patterns_)) own_include = std::move(*set);
        if (auto set = glob::GlobSet::build(exclude_patterns_)) own_exclude = std::move(*set);
      }
      const glob::GlobSet& include = own_include ? *own_include : include_;
      const glob::GlobSet& exclude = own_exclude ? *own_exclude : exclude_;
      for (std::size_t i = slice * n / slices, end = (slice + 1) * n / slices; i < end; ++i) {
        const Candidate& c = candidates_[i];
        std::string_view path = c.native;
        std::string_view relative = path.substr(c.relative_at);
        std::string from_root = slashes(path_text(relative));
        const RootPlace& place = roots_[c.root].place;
        std::string from_project = place.below ? join_rel(place.project_prefix, from_root) : slashes(path_text(path));
        if (exclude.is_match(from_project) || exclude.is_match(from_root)) {
          outcome[i] = 0;
        } else if (include.is_match(from_project) || include.is_match(from_root)) {
          outcome[i] = 1;
          paths[i] = path_text(path);
        }
      }
    });
    for (std::size_t i = 0; i < n; ++i) {
      if (outcome[i] == 0) ++counters_.excluded;
      if (outcome[i] != 1) continue;
      ++counters_.included;
      files_.push_back(std::move(paths[i]));
    }
    candidates_.clear();
  }

  const Counters& counters() const { return counters_; }
  std::vector<std::string>& files() { return files_; }

 private:
  const fs::path& project_;
  const glob::GlobSet& include_;
  const glob::GlobSet& exclude_;
  const std::vector<std::string>& include_patterns_;
  const std::vector<std::string>& exclude_patterns_;
  const Pruner* pruner_;
  Counters counters_;
  // A root being walked.
  struct Root {
    bool backend = false;  // below the back-end folder: rs and toml are read too
    RootPlace place;
    std::size_t relative_at = 0;  // where the part below the root starts in an entry's path
  };
  // A folder right below a root, walked on a worker, or (no folder) entries
  // of the root itself between two such folders.
  struct Unit {
    std::string folder;
    std::size_t root = 0;
    std::uint64_t scanned = 0, ext_ok = 0;
    std::vector<Candidate> candidates;
  };
  std::vector<Root> roots_;
  std::vector<Unit> units_;
  std::vector<Candidate> candidates_;
  std::vector<std::string> files_;

  static Unit& inline_unit(std::vector<Unit>& units, std::size_t root) {
    if (units.empty() || !units.back().folder.empty() || units.back().root != root)
      units.push_back({std::string(), root, 0, 0, {}});
    return units.back();
  }

  // A root of few folders (the back-end root holds one, which holds the rest)
  // would leave its whole walk to one or two workers: its folders are
  // listed here, a level at a time, each replaced by its entries in walk
  // order and by its own folders as units.
  void spread_wider(std::size_t first_unit) {
    const std::size_t enough = 2 * std::max(1u, std::thread::hardware_concurrency());
    for (int level = 0; level < kWiderLevels; ++level) {
      std::size_t folders = 0;
      for (std::size_t k = first_unit; k < units_.size(); ++k) folders += units_[k].folder.empty() ? 0 : 1;
      if (folders == 0 || folders >= enough) return;
      std::vector<Unit> wider(std::make_move_iterator(units_.begin()),
                              std::make_move_iterator(units_.begin() + static_cast<std::ptrdiff_t>(first_unit)));
      for (std::size_t k = first_unit; k < units_.size(); ++k) {
        Unit& unit = units_[k];
        if (unit.folder.empty()) {
          wider.push_back(std::move(unit));
          continue;
        }
        const std::size_t root = unit.root;
        files::walk_tree(unit.folder, [&](const files::WalkEntry& e) {
          if (e.relative.empty()) return files::Visit::go_on;  // the folder itself, seen before
          bool own_folder = e.kind == files::EntryKind::folder && !e.is_link;
          if (!own_folder) return visit(e, root, inline_unit(wider, root));
          if (pruned(e, roots_[root])) return files::Visit::skip_folder;
          wider.push_back({std::string(e.path), root, {}, {}});
          return files::Visit::skip_folder;
        });
      }
      units_ = std::move(wider);
    }
  }

  bool pruned(const files::WalkEntry& e, const Root& root) const {
    if (pruner_ == nullptr || e.relative.empty()) return false;
    std::string_view relative = std::string_view(e.path).substr(root.relative_at);
    std::string rel = slashes(path_text(relative));
    return pruner_->excludes_below(rel) || pruner_->excludes_below(project_candidate(root.place, e.path, relative));
  }

  // One entry of the walk of root `root_index`, into `unit`. The part of the
  // path below the root is taken from the path itself, as the walks of the
  // folders below the root start further down.
  files::Visit visit(const files::WalkEntry& e, std::size_t root_index, Unit& unit) const {
    const Root& root = roots_[root_index];
    if (e.kind == files::EntryKind::folder) return pruned(e, root) ? files::Visit::skip_folder : files::Visit::go_on;
    if (e.kind != files::EntryKind::file) return files::Visit::go_on;
    ++unit.scanned;
    std::string_view name = e.name.empty() ? std::string_view(e.path).substr(e.path.rfind('/') + 1) : e.name;
    auto ext = lower_extension(name);
    if (!ext || !extension_accepted(*ext, root.backend)) return files::Visit::go_on;
    ++unit.ext_ok;
    // The root itself (a root that is a file) has no part below it.
    std::size_t relative_at = e.relative.empty() ? e.path.size() : root.relative_at;
    unit.candidates.push_back({std::string(e.path), relative_at, root_index});
    return files::Visit::go_on;
  }

  // The candidate relative to the project root: the root's place below it
  // joined with the entry's path below the root, or the full path.
  static std::string project_candidate(const RootPlace& place, std::string_view path, std::string_view relative) {
    return place.below ? join_rel(place.project_prefix, slashes(path_text(relative))) : slashes(path_text(path));
  }
};

}  // namespace

fs::path working_directory() {
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return fs::path(".");
  return cwd;
}

bool is_project_root(const fs::path& folder) {
  return stat_ok(folder / "package.json") && stat_ok(folder / "src-vessa");
}

fs::path find_project_root_from(const fs::path& start) {
  fs::path candidate = start;
  while (true) {
    if (is_project_root(candidate)) return candidate;
    fs::path parent = candidate.parent_path();
    if (parent.empty() || parent == candidate) return start;
    candidate = std::move(parent);
  }
}

fs::path find_project_root() { return find_project_root_from(working_directory()); }

std::string path_text(std::string_view native) {
  if (text::is_valid_utf8(native)) return std::string(native);
  return text::from_utf8_lossy(native);
}

const std::vector<std::string>& comment_density_extensions() {
  static const std::vector<std::string> list{"js", "ts", "jsx", "tsx", "rs", "py",
                                             "java", "cpp", "c", "cs", "php", "go"};
  return list;
}

const std::vector<std::string>& default_include_patterns() {
  static const std::vector<std::string> list{"src/**", "src-vessa/**"};
  return list;
}

const std::vector<std::string>& default_exclude_patterns() {
  static const std::vector<std::string> list{
      "node_modules/**", "target/**", "build/**", "dist/**", ".git/**",  "**/icons/**", "**/assets/**",
      "**/*.png",        "**/*.jpg",  "**/*.jpeg", "**/*.svg", "**/*.ico", "**/*.icns"};
  return list;
}

Result<glob::GlobSet> build_globset(const std::vector<std::string>& patterns) {
  for (const auto& p : patterns) {
    auto g = glob::Glob::compile(p);
    if (!g) {
      std::string why = g.error().text();
      std::string lead = "error parsing glob '" + p + "': ";
      if (why.starts_with(lead)) why.erase(0, lead.size());
      return invalid_input("Invalid glob pattern " + p + ": " + why);
    }
  }
  auto set = glob::GlobSet::build(patterns);
  if (!set) return invalid_input("Failed to build globset: " + set.error().text());
  return std::move(*set);
}

Result<std::vector<std::string>> walk_comment_density_roots(const DirectoryAnalysisRequest& request) {
  std::vector<std::string> include = request.include_patterns;
  std::vector<std::string> exclude = request.exclude_patterns;
  if (request.use_defaults) {
    if (include.empty()) include = default_include_patterns();
    if (exclude.empty()) exclude = default_exclude_patterns();
  }
  HALVO_ASSIGN_OR_RETURN(auto include_set, build_globset(include));
  HALVO_ASSIGN_OR_RETURN(auto exclude_set, build_globset(exclude));

  std::vector<std::string> roots = request.roots;
  if (roots.empty()) roots.push_back(".");
  fs::path project = find_project_root();
  fs::path cwd = working_directory();

  std::vector<std::pair<std::string, std::string>> resolved_list;
  std::vector<fs::path> resolved;
  for (const auto& root : roots) {
    fs::path r(root);
    std::optional<fs::path> found;
    if (r.is_absolute()) {
      if (stat_ok(r)) found = r;
    } else {
      for (const fs::path* base : {&project, &cwd}) {
        fs::path candidate = root == "." ? *base : *base / r;
        if (stat_ok(candidate)) {
          found = std::move(candidate);
          break;
        }
      }
    }
    resolved_list.emplace_back(root, found ? path_text(*found) : std::string("<not found>"));
    if (found) resolved.push_back(std::move(*found));
  }

  // Folders the exclude list rules out wholly are not entered: the files are
  // the same, only the counters of the failure text would differ, so an empty
  // result is walked again in full to report them.
  Pruner pruner(exclude);
  Patterns includes{include, include_set}, excludes{exclude, exclude_set};
  Collector pruned(project, includes, excludes, pruner.empty() ? nullptr : &pruner);
  for (const auto& r : resolved) pruned.walk(r);
  pruned.walk_below();
  pruned.match();

  if (!pruned.files().empty()) return std::move(pruned.files());

  Collector full(project, includes, excludes, nullptr);
  if (!pruner.empty()) {
    for (const auto& r : resolved) full.walk(r);
    full.walk_below();
    full.match();
  }
  const Counters& c = pruner.empty() ? pruned.counters() : full.counters();

  std::string roots_text = "[";
  for (std::size_t i = 0; i < resolved_list.size(); ++i) {
    if (i > 0) roots_text += ", ";
    roots_text += "(" + list_item(resolved_list[i].first) + ", " + list_item(resolved_list[i].second) + ")";
  }
  roots_text += "]";
  return invalid_input(fmt::format(
      "No files matched. cwd={}, roots_resolved={}, include={}, exclude={}, scanned={}, ext_ok={}, included={}, "
      "excluded={}",
      path_text(cwd), roots_text, list_text(include), list_text(exclude), c.scanned, c.ext_ok, c.included,
      c.excluded));
}

}  // namespace halvo::comment_density
