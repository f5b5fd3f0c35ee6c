#pragma once
// The Rust side's module graph from cargo-modules ("cargo modules
// dependencies", run in the working directory), turned into a graph of the
// Rust files of a folder.
#include <filesystem>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domains/admin/code_analysis/modularity/models/graph.h"
#include "domains/admin/code_analysis/modularity/models/requests.h"
#include "platform/process/process.h"
#include "support/result.h"

namespace halvo::modularity {

// Source module path and its target module paths, in the order the lines
// named them (repetitions kept), sources in order of first appearance.
using ModuleEdges = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The tool's standard output. Failing to start, a failure exit status (its
// standard error is the error text) or output that is not UTF-8 fail.
Result<std::string> run_cargo_modules_dependencies(process::Runner& runner, const std::filesystem::path& cwd = {});

// The first `"a" -> "b"` pair of each line; pairs whose target is the
// standard library or a widely used outside package are dropped.
ModuleEdges parse_cargo_module_edges(std::string_view output);

// The crate's own name as module paths spell it: [lib] name, else [package]
// name with "-" as "_", read from `manifest` (a Cargo.toml).
Result<std::string> crate_module_name(const std::filesystem::path& manifest);

// Finds the Rust file of a module path of crate `crate`: crate::a::b is
// src/a/b.rs or src/a/b/mod.rs below `crate_dir`, else a file whose path ends
// that way; an inline module falls back to the file of its enclosing module.
// The bare crate name and modules of other crates resolve to nothing.
class ModuleFileResolver {
 public:
  ModuleFileResolver(std::string crate, const std::filesystem::path& crate_dir, const std::vector<std::string>& files);
  std::optional<std::string> resolve(std::string_view module_path) const;

 private:
  std::optional<std::string> lookup(const std::string& relative) const;
  std::string crate_;
  std::string src_;  // the crate's src folder, normalised
  const std::vector<std::string>& files_;
  std::map<std::string, std::size_t> by_normalized_;
  std::vector<std::string> normalized_;
};

bool is_rust_path(std::string_view path);

// The graph of `files` (the collected list) with the module edges resolved.
DependencyGraph build_cargo_graph(const ModuleEdges& edges, const ModuleFileResolver& resolver,
                                  const std::vector<std::string>& files);

}  // namespace halvo::modularity
