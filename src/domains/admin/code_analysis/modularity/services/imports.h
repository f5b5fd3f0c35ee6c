#pragma once
// Coupling and cohesion counted from fixed per-language word patterns, and
// the imports of a file resolved to other files of the same run.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace halvo::modularity {

struct CouplingCohesion {
  double coupling = 0;  // import-pattern occurrences / 10, capped at 1
  double cohesion = 0;  // definition-pattern occurrences / 5, capped at 1
};

CouplingCohesion coupling_and_cohesion(std::string_view text, std::string_view language);

// The import target a TypeScript, JavaScript or Python line names (the line
// already trimmed), or an empty text. On the script side the first specifier
// script_specifiers reads in the line; Python takes the first word after
// "import " or "from ".
std::string import_target(std::string_view line, std::string_view language);

// Resolves import targets against the file list of one run, by path rules:
// a relative target is joined with the importing file's folder and looked up
// in the forms a file of that language may take on disk. A JavaScript file
// tries the path as written, then .js .jsx (file, then index) before .ts
// .tsx. A TypeScript file (declaration files too) resolves as the TypeScript
// compiler's node resolution does: its TypeScript and declaration forms first
// ("x.js" as "x.ts", "x.tsx" or "x.d.ts", "x" as "x.ts", "x.tsx", "x.d.ts",
// then "x/index" so), its JavaScript forms after; ".", ".." or a trailing "/"
// as a folder's index only. An "@/" target stands for "src/" and matches a
// file whose path ends in the target (same order of forms), the one sharing
// the longest folder prefix with the importing file first; an absolute one
// matches that path. A bare name ("esbuild", "node:fs", "@scope/pkg",
// "lodash/fp") names a package, one of Node's built-in modules or one under
// node_modules, and is dropped, whatever project file bears its name, as it is
// by madge. Python modules resolve to ".py" files and "__init__.py"
// of packages, leading dots counting folders up. A file never depends on
// itself, and nothing reads the file system. Paths are compared with "\" as
// "/" and "." and ".." folded away.
class ImportResolver {
 public:
  explicit ImportResolver(const std::vector<std::string>& files);

  // The list entries the text of files[self] imports, one per resolved
  // specifier (script_specifiers) or Python import line, in text order
  // (repetitions kept).
  std::vector<std::string> resolve_imports(std::string_view text, std::string_view language, std::size_t self) const;

 private:
  enum class Kind { script, python };
  std::optional<std::size_t> resolve(const std::string& target, std::string_view language, std::size_t self) const;
  std::optional<std::size_t> exact(const std::string& path, Kind kind, std::size_t self) const;
  std::optional<std::size_t> by_suffix(const std::string& tail, Kind kind, std::size_t self) const;

  const std::vector<std::string>& files_;
  std::vector<std::string> normalized_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_normalized_;
  std::unordered_set<std::string_view> names_;  // last components, into normalized_
  // Every whole-component ending of every entry ("src/a.ts": "src/a.ts",
  // "a.ts") to the entries that end so, in list order; made on the first
  // lookup whose name some entry has, for the workers at once.
  mutable std::once_flag endings_made_;
  mutable std::unordered_map<std::string_view, std::vector<std::size_t>> by_ending_;
};

// "\" as "/", "." and empty components dropped, ".." folded into its parent
// where there is one; a leading "/" kept.
std::string normalize_lexically(std::string_view path);

}  // namespace halvo::modularity
