#include "domains/admin/code_analysis/modularity/services/imports.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "domains/admin/code_analysis/modularity/services/file_metrics.h"
#include "domains/admin/code_analysis/modularity/services/script_specifiers.h"
#include "support/text/each_line.h"
#include "support/text/text.h"

namespace halvo::modularity {

namespace {

using Patterns = std::vector<std::string_view>;

struct PatternRow {
  Patterns imports;
  Patterns definitions;
};

PatternRow patterns_of(std::string_view language) {
  auto is = [&](std::initializer_list<std::string_view> names) { return std::find(names.begin(), names.end(), language) != names.end(); };
  if (is({"typescript", "javascript"})) return {{"import ", "require(", "export "}, {"function ", "const ", "let ", "class "}};
  if (language == "python") return {{"import ", "from ", "def "}, {"def ", "class "}};
  if (language == "rust") return {{"use ", "extern crate ", "mod "}, {"fn ", "impl ", "trait "}};
  if (language == "go") return {{"import ", "package "}, {"func ", "type ", "interface "}};
  if (language == "java") return {{"import ", "package "}, {"public ", "private ", "class ", "interface "}};
  if (language == "kotlin") return {{"import ", "package "}, {"fun ", "class ", "interface "}};
  if (language == "scala") return {{"import ", "package "}, {"def ", "class ", "trait "}};
  if (language == "csharp") return {{"using ", "namespace "}, {"public ", "private ", "class ", "interface "}};
  if (language == "cpp") return {{"#include ", "using ", "namespace "}, {"class ", "struct ", "template "}};
  if (language == "php") return {{"use ", "include ", "require "}, {"function ", "class ", "trait "}};
  if (language == "ruby") return {{"require ", "include "}, {"def ", "class ", "module "}};
  if (language == "swift") return {{"import ", "module "}, {"func ", "class ", "protocol "}};
  if (is({"css", "scss", "sass"})) return {{"@import ", "@use ", "@forward "}, {"@media ", "@keyframes ", "@function "}};
  if (is({"shell", "powershell"})) return {{"source ", ". ", "Import-Module "}, {"function ", "alias ", "cmdlet "}};
  if (language == "sql") return {{"SELECT ", "FROM ", "JOIN ", "WHERE "}, {"CREATE ", "INSERT ", "UPDATE ", "DELETE "}};
  if (is({"markdown", "json", "yaml", "html", "xml"})) return {{"import ", "using ", "include "}, {}};
  return {{"import ", "using ", "include "}, {"function ", "def ", "class "}};
}

constexpr std::array<std::string_view, 16> kPythonExternal{
    "os",     "sys",     "json",    "numpy",   "flask",   "typing",  "pandas",   "django",
    "pytest", "pathlib", "fastapi", "asyncio", "aiohttp", "datetime", "requests", "unittest"};
constexpr std::array<std::string_view, 4> kScriptExtensions{".ts", ".tsx", ".js", ".jsx"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view s) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

bool is_script_path(std::string_view p) {
  return std::any_of(kScriptExtensions.begin(), kScriptExtensions.end(), [&](auto e) { return p.ends_with(e); });
}

std::string_view last_component(std::string_view p) {
  auto cut = p.rfind('/');
  return cut == std::string_view::npos ? p : p.substr(cut + 1);
}

std::string parent_of(std::string_view normalized) {
  auto cut = normalized.rfind('/');
  if (cut == std::string_view::npos) return {};
  if (cut == 0) return "/";
  return std::string(normalized.substr(0, cut));
}

std::string join(std::string_view folder, std::string_view rest) {
  if (folder.empty()) return normalize_lexically(rest);
  return normalize_lexically(std::string(folder) + "/" + std::string(rest));
}

// The forms a TypeScript file's module path may take on disk, in the order the
// TypeScript compiler's node resolution (madge's for such files) tries them:
// every TypeScript and declaration form first, then the JavaScript ones, each
// time the file before the folder's index. A file form is the path with its
// extension replaced (row of the table below; "x.js" is "x.ts", "x.tsx" or
// "x.d.ts" first), then the whole path with an extension added; only
// ".", ".." and a trailing "/" name a folder alone.
std::vector<std::string> typescript_forms(const std::string& base, bool folder_only) {
  struct Row {
    std::string_view written;  // the specifier's extension
    std::array<std::string_view, 3> typed;       // tried in the first round
    std::array<std::string_view, 2> javascript;  // and in the second
  };
  static constexpr std::array<Row, 12> kReplaced{{
      {".d.ts", {".ts", ".tsx", ".d.ts"}, {".js", ".jsx"}},
      {".d.mts", {".mts", ".d.mts"}, {".mjs"}},
      {".d.cts", {".cts", ".d.cts"}, {".cjs"}},
      {".mjs", {".mts", ".d.mts"}, {".mjs"}},
      {".mts", {".mts", ".d.mts"}, {".mjs"}},
      {".cjs", {".cts", ".d.cts"}, {".cjs"}},
      {".cts", {".cts", ".d.cts"}, {".cjs"}},
      {".ts", {".ts", ".tsx", ".d.ts"}, {".js", ".jsx"}},
      {".js", {".ts", ".tsx", ".d.ts"}, {".js", ".jsx"}},
      {".tsx", {".tsx", ".d.ts"}, {".jsx"}},
      {".jsx", {".tsx", ".d.ts"}, {".jsx"}},
      {".json", {".d.json.ts"}, {}},
  }};
  constexpr Row kAdded{"", {".ts", ".tsx", ".d.ts"}, {".js", ".jsx"}};
  // The row for the extension the specifier is written with; any other
  // extension ("x.css") stands for its declaration file ("x.d.css.ts").
  const std::string_view name = last_component(base);
  std::optional<Row> replaced;
  std::string stem, other_declaration;
  if (!folder_only && name.find('.') != std::string_view::npos) {
    for (const auto& row : kReplaced)
      if (name.ends_with(row.written)) {
        replaced = row;
        stem = base.substr(0, base.size() - row.written.size());
        break;
      }
    if (!replaced) {
      const std::size_t dot = base.size() - name.size() + name.rfind('.');
      stem = base.substr(0, dot);
      other_declaration = stem + ".d" + base.substr(dot) + ".ts";
    }
  }
  std::vector<std::string> out;
  auto add = [&](const std::string& to, auto&& extensions) {
    for (std::string_view e : extensions)
      if (!e.empty()) out.push_back(to + std::string(e));
  };
  const std::string index = base + "/index";
  // The typed round, then the JavaScript one.
  if (!folder_only) {
    if (replaced) add(stem, replaced->typed);
    if (!other_declaration.empty()) out.push_back(other_declaration);
    add(base, kAdded.typed);
  }
  add(index, kAdded.typed);
  if (!folder_only) {
    if (replaced) add(stem, replaced->javascript);
    add(base, kAdded.javascript);
  }
  add(index, kAdded.javascript);
  return out;
}

// The forms a module path may take on disk, in the order they are tried; a
// folder's index files only where the specifier names a folder ("." or "..",
// or a trailing "/"). A JavaScript file's imports try the path as written and
// the JavaScript forms (file, then index) before the TypeScript ones; a
// TypeScript file's go through typescript_forms.
std::vector<std::string> script_forms(const std::string& base, std::string_view language, bool folder_only = false) {
  if (language != "javascript") return typescript_forms(base, folder_only);
  std::vector<std::string> out;
  if (!folder_only) out.push_back(base);
  auto add = [&](std::initializer_list<std::string_view> extensions) {
    if (!folder_only)
      for (auto e : extensions) out.push_back(base + std::string(e));
    for (auto e : extensions) out.push_back(base + "/index" + std::string(e));
  };
  add({".js", ".jsx"});
  add({".ts", ".tsx"});
  return out;
}

std::vector<std::string> python_forms(const std::string& base) { return {base + ".py", base + "/__init__.py"}; }

std::size_t common_prefix(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size()), i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

std::string normalize_lexically(std::string_view path) {
  // One pass: components are appended to the result and a ".." takes back
  // the last one; leading ".." of a relative path stay, an absolute path's
  // climb above its root is dropped.
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  const bool absolute = !path.empty() && separator(path[0]);
  std::string out;
  out.reserve(path.size() + 1);
  if (absolute) out += '/';
  const std::size_t base = out.size();
  std::size_t kept = 0, ups = 0;  // components in `out`, the leading ".." among them
  std::size_t at = 0;
  while (true) {
    std::size_t end = at;
    while (end < path.size() && !separator(path[end])) ++end;
    std::string_view piece = path.substr(at, end - at);
    if (piece == "..") {
      if (kept > ups) {
        --kept;
        auto cut = out.rfind('/');
        out.resize(kept == 0 || cut == std::string::npos || cut < base ? base : cut);
      } else if (!absolute) {
        if (kept > 0) out += '/';
        out += "..";
        ++kept;
        ++ups;
      }
    } else if (!piece.empty() && piece != ".") {
      if (kept > 0) out += '/';
      out += piece;
      ++kept;
    }
    if (end >= path.size()) break;
    at = end + 1;
  }
  return out;
}

CouplingCohesion coupling_and_cohesion(std::string_view text, std::string_view language) {
  auto row = patterns_of(language);
  std::uint64_t imports = 0, definitions = 0;
  for (auto p : row.imports) imports += count_occurrences(text, p);
  for (auto p : row.definitions) definitions += count_occurrences(text, p);
  return {std::min(static_cast<double>(imports) / 10.0, 1.0), std::min(static_cast<double>(definitions) / 5.0, 1.0)};
}

std::string import_target(std::string_view line, std::string_view language) {
  if (language == "typescript" || language == "javascript") {
    auto specifiers = script_specifiers(line, language);
    return specifiers.empty() ? std::string{} : std::move(specifiers.front());
  }
  if (language == "python") {
    std::string_view rest;
    if (line.starts_with("import "))
      rest = line.substr(7);
    else if (line.starts_with("from "))
      rest = line.substr(5);
    else
      return {};
    auto words = text::split_whitespace(rest);
    return words.empty() ? std::string{} : words.front();
  }
  return {};
}

ImportResolver::ImportResolver(const std::vector<std::string>& files) : files_(files) {
  normalized_.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    normalized_.push_back(normalize_lexically(files[i]));
    by_normalized_[normalized_[i]].push_back(i);
  }
  for (const auto& p : normalized_) names_.insert(last_component(p));
}

std::optional<std::size_t> ImportResolver::exact(const std::string& path, Kind kind, std::size_t self) const {
  bool want_script = kind == Kind::script;
  if (want_script ? !is_script_path(path) : !path.ends_with(".py")) return std::nullopt;
  auto it = by_normalized_.find(path);
  if (it == by_normalized_.end()) return std::nullopt;
  for (auto i : it->second)
    if (i != self) return i;
  return std::nullopt;
}

std::optional<std::size_t> ImportResolver::by_suffix(const std::string& tail, Kind kind, std::size_t self) const {
  bool want_script = kind == Kind::script;
  if (want_script ? !is_script_path(tail) : !tail.ends_with(".py")) return std::nullopt;
  if (!names_.contains(last_component(tail))) return std::nullopt;
  std::call_once(endings_made_, [this] {
    for (std::size_t i = 0; i < normalized_.size(); ++i) {
      std::string_view p = normalized_[i];
      by_ending_[p].push_back(i);
      for (auto at = p.find('/'); at != std::string_view::npos; at = p.find('/', at + 1))
        if (at + 1 < p.size()) by_ending_[p.substr(at + 1)].push_back(i);
    }
  });
  auto it = by_ending_.find(tail);
  if (it == by_ending_.end()) return std::nullopt;
  std::optional<std::size_t> best;
  std::size_t best_prefix = 0;
  const auto& from = normalized_[self];
  for (auto i : it->second) {
    if (i == self) continue;
    auto shared = common_prefix(from, normalized_[i]);
    if (!best || shared > best_prefix) best = i, best_prefix = shared;
  }
  return best;
}

std::optional<std::size_t> ImportResolver::resolve(const std::string& target, std::string_view language,
                                                   std::size_t self) const {
  auto first_of = [&](const std::vector<std::string>& forms, auto&& lookup) -> std::optional<std::size_t> {
    for (const auto& f : forms)
      if (auto hit = lookup(f)) return hit;
    return std::nullopt;
  };
  auto folder = parent_of(normalized_[self]);
  if (language == "python") {
    if (listed(kPythonExternal, target)) return std::nullopt;
    std::size_t dots = 0;
    while (dots < target.size() && target[dots] == '.') ++dots;
    auto module = text::replace_all(std::string_view(target).substr(dots), ".", "/");
    if (dots > 0) {
      std::string base = folder;
      for (std::size_t up = 1; up < dots; ++up) base = join(base, "..");
      auto forms = module.empty() ? std::vector<std::string>{join(base, "__init__.py")} : python_forms(join(base, module));
      return first_of(forms, [&](const std::string& f) { return exact(f, Kind::python, self); });
    }
    auto forms = python_forms(normalize_lexically(module));
    return first_of(forms, [&](const std::string& f) { return by_suffix(f, Kind::python, self); });
  }
  const bool alias = target.starts_with("@/");
  const bool relative = target == "." || target == ".." || target.starts_with("./") || target.starts_with("../");
  // Any other specifier but an absolute path is a bare name: a package's (one
  // of Node's built-in modules, or one installed under node_modules), never a
  // project file that happens to bear its name.
  if (!alias && !relative && !target.starts_with('/')) return std::nullopt;
  // TypeScript reads ".", ".." and a trailing "/" as folders; JavaScript takes
  // them as any other path.
  const bool typescript = language == "typescript";
  const bool folder_only = typescript && (target == "." || target == ".." || target.ends_with('/'));
  if (relative) {
    auto base = join(folder, target);
    for (const auto& f : script_forms(base, language, folder_only)) {
      if (f == normalized_[self]) return std::nullopt;  // the importing file itself: no later form is meant
      if (auto hit = exact(f, Kind::script, self)) return hit;
    }
    return std::nullopt;
  }
  auto tail = normalize_lexically(alias ? "src/" + target.substr(2) : target);
  if (tail.empty() || tail.starts_with("..")) return std::nullopt;
  return first_of(script_forms(tail, language, folder_only),
                  [&](const std::string& f) { return by_suffix(f, Kind::script, self); });
}

std::vector<std::string> ImportResolver::resolve_imports(std::string_view text, std::string_view language,
                                                         std::size_t self) const {
  std::vector<std::string> out;
  auto add = [&](const std::string& target) {
    if (target.empty()) return;
    if (auto hit = resolve(target, language, self)) out.push_back(files_[*hit]);
  };
  if (language == "typescript" || language == "javascript") {
    for (const auto& target : script_specifiers(text, language)) add(target);
  } else if (language == "python") {
    text::each_line(text, [&](std::string_view raw) { add(import_target(text::trim(raw), language)); });
  }
  return out;
}

}  // namespace halvo::modularity
