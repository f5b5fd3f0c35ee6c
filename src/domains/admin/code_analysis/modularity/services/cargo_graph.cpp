/*
 * Turns the text printed by `cargo modules dependencies` into a graph whose nodes are Rust files.
 * The output is cut into module edges grouped by source, and the crate name from the manifest lets
 * ModuleFileResolver map module paths to entries of the collected file list. build_cargo_graph
 * joins the two: a node for each Rust file in the list, an edge for each pair that resolves to two
 * different files. The functions pass plain values along, except that the resolver refers to the
 * caller's file list.
 */
#include "domains/admin/code_analysis/modularity/services/cargo_graph.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <unordered_map>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "domains/admin/code_analysis/modularity/services/imports.h"
#include "platform/process/tool_output.h"
#include "support/regex.h"
#include "support/result.h"
#include "support/text/text.h"

namespace halvo::modularity {

namespace fs = std::filesystem;

namespace {

// cargo-modules builds the crate's metadata first; a cold build may take a while.
constexpr std::chrono::minutes kToolLimit{10};

// Targets that are no file of the crate: the standard library and widely used outside packages.
constexpr std::array<std::string_view, 27> kForeignTargets{
    "std",     "core",      "alloc",       "io",          "fs",    "env",   "path",  "collections", "std::",
    "log",     "sqlx",      "diesel",      "actix_web",   "axum",  "warp",  "serde", "serde_json",  "serde_derive",
    "serde_repr", "tokio",  "futures",     "regex",       "anyhow", "thiserror", "chrono", "reqwest", "tauri"};

// Outside packages match by whole name only, the standard library by prefix too. So `tokio` is
// dropped here, while `tokio::sync` is kept and falls away in resolve, which accepts only paths of
// the crate itself.
bool foreign_target(std::string_view target) {
  if (std::find(kForeignTargets.begin(), kForeignTargets.end(), target) != kForeignTargets.end()) return true;
  for (std::string_view prefix : {"std::", "core::", "alloc::", "collections::"})
    if (target.starts_with(prefix)) return true;
  return false;
}

}  // namespace

// Case matters: lib.rs passes, LIB.RS does not.
bool is_rust_path(std::string_view path) { return path.size() > 2 && path.ends_with(".rs"); }

Result<std::string> run_cargo_modules_dependencies(process::Runner& runner, const fs::path& cwd) {
  process::Command command{.program = "cargo", .args = {"modules", "dependencies"}, .cwd = cwd, .timeout = kToolLimit};
  process::pin_tool_output(command);
  HALVO_ASSIGN_OR_RETURN(auto outcome, runner.run(command));
  // A tool that ran but failed: its own error text is preferred, and the outcome's description is
  // used only when that text is blank.
  if (!outcome.success()) {
    auto err = std::string(text::trim(process::tool_text(outcome.err)));
    if (err.empty()) err = "cargo modules dependencies: " + outcome.describe();
    return fail(std::move(err));
  }
  // The output is handed on byte for byte, unlike the error text, so bad UTF-8 has to be refused
  // here.
  if (!text::is_valid_utf8(outcome.out)) return fail("cargo modules dependencies: output is not valid UTF-8");
  return std::move(outcome.out);
}

ModuleEdges parse_cargo_module_edges(std::string_view output) {
  // Compiled once, on the first call. A quoted part cannot contain a quote, so in `"a" -> "b"
  // [label="uses"]` only a and b are taken.
  static const auto pattern = regex::Regex::must(R"re("([^"]+)"\s*->\s*"([^"]+)")re");
  ModuleEdges edges;
  std::unordered_map<std::string, std::size_t> index;
  for (auto line : text::lines(output)) {
    auto m = pattern.find(line);
    if (!m) continue;
    auto source = m->get(1), target = m->get(2);
    if (foreign_target(target)) continue;
    // `index` holds each source's position in `edges`, which keeps first-appearance order. Lines
    // a->b, c->d, a->e give a:[b, e], then c:[d]. A source with only foreign targets gets no
    // entry.
    auto [it, added] = index.try_emplace(source, edges.size());
    if (added) edges.emplace_back(source, std::vector<std::string>{});
    edges[it->second].second.push_back(std::move(target));
  }
  return edges;
}

Result<std::string> crate_module_name(const fs::path& manifest) {
  ::toml::table doc;
  try {
    // toml++ throws parse_error for a file it cannot open as well as for bad syntax, so both
    // become a failed Result.
    doc = toml::parse_file(manifest.string());
  } catch (const ::toml::parse_error& e) {
    return fail(fmt::format("cannot read {}: {}", manifest.string(), e.description()));
  }
  // A missing table or a value that is not a string gives an empty optional and falls through:
  // without [lib], a package named "my-tool" yields my_tool.
  if (auto lib = doc["lib"]["name"].value<std::string>()) return text::replace_all(*lib, "-", "_");
  if (auto name = doc["package"]["name"].value<std::string>()) return text::replace_all(*name, "-", "_");
  return fail(fmt::format("{} names no package", manifest.string()));
}

// Keeps a reference to `files`: the list must outlive the resolver and stay unchanged, because the
// stored positions index into it.
ModuleFileResolver::ModuleFileResolver(std::string crate, const fs::path& crate_dir,
                                       const std::vector<std::string>& files)
    : crate_(std::move(crate)), src_(normalize_lexically((crate_dir / "src").string())), files_(files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Added for every file, Rust or not, so positions here match those in `files_`. Of two Rust
    // paths that normalise alike, the map keeps the first.
    normalized_.push_back(normalize_lexically(files[i]));
    if (is_rust_path(files[i])) by_normalized_.try_emplace(normalized_[i], i);
  }
}

std::optional<std::string> ModuleFileResolver::lookup(const std::string& relative) const {
  // Gives back the list's own spelling, not the normalised one, because build_cargo_graph looks
  // files up by it.
  if (auto it = by_normalized_.find(src_ + "/" + relative); it != by_normalized_.end()) return files_[it->second];
  auto tail = "src/" + relative;
  // For lists whose paths do not begin with the crate's folder. The "/" before the tail keeps
  // mysrc/a.rs from matching src/a.rs; the first match in list order wins.
  for (std::size_t i = 0; i < normalized_.size(); ++i) {
    const auto& path = normalized_[i];
    if (is_rust_path(path) && (path == tail || path.ends_with("/" + tail))) return files_[i];
  }
  return std::nullopt;
}

std::optional<std::string> ModuleFileResolver::resolve(std::string_view module_path) const {
  auto prefix = crate_ + "::";
  if (!module_path.starts_with(prefix)) return std::nullopt;
  auto segments = text::split(module_path.substr(prefix.size()), "::");
  for (auto n = segments.size(); n > 0; --n) {
    std::vector<std::string> head(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(n));
    auto relative = text::join(head, "/");
    // Ends the search outright instead of trying a shorter path.
    if (relative.empty() || relative.find("..") != std::string::npos) return std::nullopt;
    if (auto hit = lookup(relative + ".rs")) return hit;
    if (auto hit = lookup(relative + "/mod.rs")) return hit;
  }
  return std::nullopt;
}

DependencyGraph build_cargo_graph(const ModuleEdges& edges, const ModuleFileResolver& resolver,
                                  const std::vector<std::string>& files) {
  std::vector<std::pair<std::string, std::vector<std::string>>> file_edges;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& [source, targets] : edges) {
    auto from = resolver.resolve(source);
    if (!from) continue;
    std::vector<std::string> to;
    // Targets in the source's own file are left out, so inline modules make no self-edges. Repeats
    // stay and count as separate edges.
    for (const auto& t : targets)
      if (auto hit = resolver.resolve(t); hit && *hit != *from) to.push_back(std::move(*hit));
    // Inline modules share their file: their lists add up.
    auto [it, added] = index.try_emplace(*from, file_edges.size());
    if (added)
      file_edges.emplace_back(*from, std::move(to));
    else
      std::move(to.begin(), to.end(), std::back_inserter(file_edges[it->second].second));
  }
  DependencyGraph g;
  g.total_files = files.size();
  for (const auto& path : files) {
    if (!is_rust_path(path)) continue;
    auto it = index.find(path);
    // A Rust file without resolved dependencies is still a node, with count 0.
    g.nodes.push_back({path, node_name(path), path, it == index.end() ? 0 : file_edges[it->second].second.size()});
  }
  g.rust_files = g.nodes.size();
  // The size is read before the push, so ids run edge_0, edge_1 and so on, in the order of
  // `file_edges`.
  for (const auto& [source, targets] : file_edges)
    for (const auto& t : targets)
      g.edges.push_back({fmt::format("edge_{}", g.edges.size()), source, t, 1.0});
  g.total_dependencies = g.edges.size();
  return g;
}

}  // namespace halvo::modularity
