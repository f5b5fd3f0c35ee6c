// Rendering a changelog block from a long history (every commit parsed as a
// conventional commit, grouped and written out).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "domains/admin/git/release/services/changelog_service.h"

namespace {

using halvo::release::CommitInfo;

// The running number at the end keeps the subjects distinct, and 8 subjects against 37 authors
// give 296 combinations before a pair repeats. Commit 8 is "feat(ui): add dark mode 8" by dev-8.
std::vector<CommitInfo> history(std::size_t n) {
  // The mix covers types with and without a scope, a breaking marker and a subject with no type at
  // all.
  static const char* kSubjects[] = {"feat(ui): add dark mode", "fix: crash on start", "BREAKING: remove legacy export",
                                    "update readme",           "perf(db): faster query", "refactor: split module",
                                    "docs: explain setup",     "chore(deps): bump"};
  std::vector<CommitInfo> commits;
  commits.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    commits.push_back({std::string(40, 'a'), std::string(kSubjects[i % 8]) + " " + std::to_string(i),
                       "dev-" + std::to_string(i % 37), "2024-01-01", {}});
  return commits;
}

void BM_RenderChangelog(benchmark::State& state) {
  // Built before the loop, so only rendering is timed. With 20000 commits each subject form occurs
  // 2500 times.
  const auto commits = history(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto text = halvo::release::render_changelog_text(commits, std::string("1.2.0"), "2025-03-01");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderChangelog)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
