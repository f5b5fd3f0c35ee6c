/*
 * Runs madge over the front end and turns the JSON it prints into a dependency graph. The two
 * steps share no state: run_madge_graph returns the raw text of the first candidate that succeeds,
 * and build_frontend_graph parses such text without starting a process. Failures travel back as
 * error results.
 */
#include "domains/admin/code_analysis/modularity/services/frontend_graph.h"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "platform/env/settings.h"
#include "platform/process/local_tools.h"
#include "platform/process/tool_output.h"
#include "support/json/json.h"
#include "support/text/text.h"

namespace halvo::modularity {

namespace fs = std::filesystem;

namespace {

// madge parses every file of the tree; a large front end takes a while, a hung one must end.
constexpr std::chrono::minutes kMadgeLimit{5};

std::vector<std::string> common_args() {
  return {"src", "--extensions", "ts,tsx,js,jsx", "--ts-config", "tsconfig.json", "--json"};
}

std::vector<std::string> with_common(std::vector<std::string> head) {
  for (auto& a : common_args()) head.push_back(std::move(a));
  return head;
}

}  // namespace

std::vector<MadgeCandidate> madge_candidates(const fs::path& root) {
  return {
      {"node", with_common({root.string() + "/node_modules/madge/bin/cli.js"})},
      {"madge", common_args()},
      {"npx", with_common({"--no-install", "madge"})},
      {"pnpm", with_common({"madge"})},
      {"npm", with_common({"exec", "--no", "--", "madge"})},
  };
}

Result<std::string> run_madge_graph(process::Runner& runner, const env::Settings& settings, const fs::path& cwd) {
  fs::path here = cwd;
  if (here.empty()) {
    std::error_code ec;
    here = fs::current_path(ec);
    if (ec) return fail(ec.message());
  }
  auto root = here.parent_path();
  // The filesystem root is its own parent and a bare relative name like "web" has an empty one;
  // neither gives a folder to run in.
  if (root.empty() || root == here) return fail("Could not find project root (parent of src-vessa)");
  auto path = settings.get_or("PATH", "");
  if (!text::is_valid_utf8(path)) path.clear();
  for (auto& c : madge_candidates(root)) {
    process::Command command{.program = std::move(c.program),
                             .args = std::move(c.args),
                             .cwd = root,
                             .env_set = {{"PATH", path}},
                             .timeout = kMadgeLimit};
    // madge ends its process right after writing its JSON: through a pipe the document
    // would be cut at what the pipe holds, through a file it is whole.
    command.out_through_file = true;
    process::keep_package_tools_offline(command);
    process::pin_tool_output(command);
    auto outcome = runner.run(command);
    // A candidate that can't be run and one that ends with a failing status are treated alike: its
    // error is dropped and the next is tried.
    if (!outcome || !outcome->success()) continue;
    // Bad output from a successful run ends the search; later candidates are not tried.
    if (!text::is_valid_utf8(outcome->out)) return fail("madge output is not valid UTF-8");
    return std::move(outcome->out);
  }
  return fail("madge not found. Please install it locally with: pnpm add -D madge");
}

Result<DependencyGraph> build_frontend_graph(std::string_view madge_output) {
  auto value = json::parse(madge_output);
  if (!value)
    return fail(
        value.error().context(fmt::format("madge's output is not a whole JSON document ({} bytes): ", madge_output.size())));
  DependencyGraph g;
  if (!value->is_object()) return g;
  for (const auto& [file, imports] : value->items()) {
    if (!imports.is_array()) continue;
    std::vector<std::string> texts;
    for (const auto& i : imports)
      if (i.is_string()) texts.push_back(i.get<std::string>());
    // {"a.ts": ["b.ts", "c.ts"], "b.ts": []} gives one node, a.ts with 2 imports, and edges edge_0
    // and edge_1, so an edge may point to a file that has no node.
    if (texts.empty()) continue;
    g.nodes.push_back({file, node_name(file), file, texts.size()});
    // The id is the edge count before the push, so numbering runs on across files and stays
    // unique.
    for (auto& t : texts) g.edges.push_back({fmt::format("edge_{}", g.edges.size()), file, std::move(t), 1.0});
  }
  g.total_files = g.nodes.size();
  g.rust_files = 0;
  g.total_dependencies = g.edges.size();
  return g;
}

}  // namespace halvo::modularity
