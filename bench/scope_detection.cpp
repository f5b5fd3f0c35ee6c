// Scope detection over 10,000 changed paths with the built-in rule set.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "domains/admin/git/commit/scopes/scope_detector.h"

namespace {

void BM_DetectTenThousandPaths(benchmark::State& state) {
  const char* folders[] = {"src/ui/", "src/api/", "docs/", "tests/", "lib/", "migrations/", "src/x/auth/"};
  std::vector<std::string> files;
  // Cycling through the folders mixes the paths evenly: 10,000 is 7 * 1428 + 4, so the first four
  // folders get 1429 files and the others 1428.
  for (int i = 0; i < 10'000; ++i) files.push_back(std::string(folders[i % 7]) + "file" + std::to_string(i) + ".ts");
  // Built outside the loop, so preparing the rules is not timed.
  auto detector = halvo::commit::new_scope_detector(halvo::commit::default_commit_scope_config());
  for (auto _ : state) benchmark::DoNotOptimize(halvo::commit::detect_commit_scope(*detector, files));
}
BENCHMARK(BM_DetectTenThousandPaths)->Unit(benchmark::kMillisecond);

}  // namespace
