#pragma once
// The web front end's import graph from madge, run in the project root (the
// parent of the working directory): the project's own node_modules copy
// first, then madge on PATH, then npx, pnpm and npm exec, none of which may
// download anything.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/modularity/models/graph.h"
#include "platform/process/process.h"
#include "support/result.h"

namespace halvo::env {
class Settings;
}

namespace halvo::modularity {

struct MadgeCandidate {
  std::string program;
  std::vector<std::string> args;
};

// The invocations tried for the project `root`, in order.
std::vector<MadgeCandidate> madge_candidates(const std::filesystem::path& root);

// madge's standard output from the first candidate, started through `runner`,
// that ends with status 0; "madge not found. Please install it locally with:
// pnpm add -D madge" when none does. The candidates are looked up along the
// PATH `settings` name. `cwd` stands for the working directory (empty: the
// real one).
Result<std::string> run_madge_graph(process::Runner& runner, const env::Settings& settings,
                                    const std::filesystem::path& cwd = {});

// One node per file with at least one import given as text, one edge per import.
Result<DependencyGraph> build_frontend_graph(std::string_view madge_output);

}  // namespace halvo::modularity
