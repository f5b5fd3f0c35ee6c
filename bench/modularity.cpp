// analyze_modularity_dirs against madge --json on the same generated trees of
// 10^3, 10^4 and 2*10^4 TypeScript files with 10 imports each. The Big-O lines give the growth
// of each. madge is the copy scripts/install-deps installs (HALVO_MADGE_DIR or
// ~/.cache/halvo/madge); its runs are skipped when it is missing.
// HALVO_BENCH_MODULARITY_MAX caps the tree sizes (e.g. 10000 for a quick run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "platform/outside/outside.h"
#include "domains/admin/code_analysis/modularity/register.h"
#include "domains/admin/code_analysis/modularity/models/config.h"
#include "platform/process/process.h"
#include "platform/shell/dispatcher.h"
#include "support/json/json.h"
#include "support/json/value.h"
#include "testkit/temp.h"

namespace fs = std::filesystem;
namespace mod = halvo::modularity;

namespace {

constexpr int kPerFolder = 100;

// One generated tree per size, kept for the whole run: folders of 100 files
// in ten layers (folder k in layer k % 10); a file imports ten files of the
// next layer's folders, a file of the last layer ten outside packages. The
// layers keep the import chains short, as in a real project (madge walks them
// recursively).
const halvo::test::TempDir& tree(int files) {
  static std::map<int, std::unique_ptr<halvo::test::TempDir>> trees;
  auto& slot = trees[files];
  if (slot) return *slot;
  slot = std::make_unique<halvo::test::TempDir>("halvo-bench-modularity");
  slot->write("tsconfig.json", R"({"compilerOptions":{"module":"esnext","moduleResolution":"node"}})");
  int folders = (files + kPerFolder - 1) / kPerFolder;
  unsigned seed = 12345;
  auto next = [&](int limit) { return seed = seed * 1103515245u + 12345u, static_cast<int>((seed >> 8) % limit); };
  for (int i = 0; i < files; ++i) {
    int folder = i / kPerFolder;
    std::string text;
    for (int k = 0; k < 10; ++k) {
      int target = folder + 1 + 10 * (k % 2);  // the next layer, two folders of it
      if (target >= folders) target = folder + 1;
      if (folder % 10 == 9 || target >= folders) {
        text += fmt::format("import {{ p{} }} from 'package-{}';\n", k, k);
        continue;
      }
      int in_target = std::min(kPerFolder, files - target * kPerFolder);
      text += fmt::format("import {{ v{} }} from '../d{}/f{}';\n", k, target, next(in_target));
    }
    text += fmt::format("export const v{} = {};\nexport function f{}(x: number) {{ if (x > 1) return x; return 0; }}\n",
                        i % kPerFolder, i, i);
    slot->write(fmt::format("src/d{}/f{}.ts", folder, i % kPerFolder), text);
  }
  return *slot;
}

int max_files() {
  const char* cap = std::getenv("HALVO_BENCH_MODULARITY_MAX");
  return cap ? std::atoi(cap) : 20000;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1000, 10000, 20000})
    if (n <= max_files()) b->Arg(n);
}

void BM_AnalyzeModularityDirs(benchmark::State& state) {
  const auto& dir = tree(static_cast<int>(state.range(0)));
  halvo::shell::App app;
  halvo::shell::Dispatcher dispatcher(app);
  mod::register_modularity_commands(dispatcher, halvo::system_outside());
  auto config = halvo::json::parse(halvo::json::to_text(mod::default_modularity_config()));
  halvo::json::Value request{{"roots", {(dir.path() / "src").string()}}, {"config", *config}};
  for (auto _ : state) {
    auto answer = dispatcher.invoke("analyze_modularity_dirs",
                                    halvo::shell::Payload::json(halvo::json::Value{{"request", request}}));
    if (!answer || answer->find("\"success\":true") == std::string::npos) {
      state.SkipWithError("analyze_modularity_dirs failed");
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AnalyzeModularityDirs)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Complexity(benchmark::oN);

std::optional<fs::path> madge_cli() {
  const char* dir = std::getenv("HALVO_MADGE_DIR");
  const char* home = std::getenv("HOME");
  fs::path base = dir ? fs::path(dir) : home ? fs::path(home) / ".cache/halvo/madge" : fs::path();
  auto cli = base / "node_modules/madge/bin/cli.js";
  if (base.empty() || !fs::exists(cli)) return std::nullopt;
  return cli;
}

void BM_MadgeJson(benchmark::State& state) {
  auto cli = madge_cli();
  if (!cli || !halvo::process::find_program("node")) {
    state.SkipWithError("madge is not installed (scripts/install-deps)");
    return;
  }
  const auto& dir = tree(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto outcome = halvo::process::system_runner().run(
        {.program = "node",
         .args = {cli->string(), "src", "--extensions", "ts,tsx,js,jsx", "--ts-config", "tsconfig.json", "--json"},
         .cwd = dir.path(),
         .timeout = std::chrono::minutes(30)});
    if (!outcome || !outcome->success()) {
      state.SkipWithError("madge failed");
      return;
    }
    benchmark::DoNotOptimize(outcome);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MadgeJson)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Complexity(benchmark::oN);

}  // namespace
