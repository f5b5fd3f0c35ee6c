// The directory analysis on a generated project of 100,000 source files,
// against `cloc --by-file` on the same folders and against reading every
// file once (`cat > /dev/null`). Each road runs once; the last entry prints
// the analysis's files per second as ratios to the other two.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "domains/admin/code_analysis/comment_density/register.h"
#include "generated_project.h"
#include "platform/outside/outside.h"
#include "platform/process/process.h"
#include "platform/shell/dispatcher.h"
#include "testkit/temp.h"

namespace {

namespace fs = std::filesystem;
using namespace halvo;

constexpr int kFolders = 1000;
constexpr double kFiles = kFolders * halvo::bench::kFilesPerFolder;

// The generated project of 1000 folders.
struct Project {
  test::TempDir dir{"halvo-bench-density"};
  Project() { halvo::bench::write_generated_project(dir.path(), kFolders); }
};

double run_shell(const fs::path& folder, const std::string& script);

// Generated once, then read once untimed so that every road starts from the
// same warm page cache.
Project& project() {
  static Project p;
  static bool warm = (run_shell(p.dir.path(), "find src src-vessa -type f -print0 | xargs -0 cat > /dev/null"), true);
  (void)warm;
  return p;
}

double g_ours = 0, g_cloc = 0, g_cat = 0;  // seconds per run

double run_shell(const fs::path& folder, const std::string& script) {
  auto c = process::shell_command(script);
  c.cwd = folder;
  c.timeout = std::chrono::minutes(30);
  auto start = std::chrono::steady_clock::now();
  auto r = process::system_runner().run(c);
  if (!r || !r->success()) throw std::runtime_error("failed: " + script + ": " + (r ? r->err : r.error().text()));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, double seconds) {
  state.SetIterationTime(seconds);
  state.counters["files_per_second"] = kFiles / seconds;
}

void BM_AnalyzeCommentDensityDirs(benchmark::State& state) {
  Project& p = project();
  auto old = fs::current_path();
  fs::current_path(p.dir.path());
  shell::App app;
  shell::Dispatcher dispatcher(app);
  comment_density::register_comment_density_commands(dispatcher, halvo::system_outside());
  json::Value request = {{"roots", {"src", "src-vessa"}},
                            {"include_patterns", json::Value::array()},
                            {"exclude_patterns", json::Value::array()},
                            {"use_defaults", true},
                            {"include_details", false},
                            {"config",
                             {{"min_file_size", 1},
                              {"include_extensions", json::Value::array()},
                              {"exclude_extensions", json::Value::array()},
                              {"comment_patterns", json::Value::array()}}}};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto r = dispatcher.invoke("analyze_comment_density_dirs", shell::Payload::json({{"request", request}}));
    g_ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r) state.SkipWithError(r.error().text().substr(0, 300).c_str());
    benchmark::DoNotOptimize(r);
    report(state, g_ours);
  }
  fs::current_path(old);
}
BENCHMARK(BM_AnalyzeCommentDensityDirs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ClocByFile(benchmark::State& state) {
  if (!process::find_program("cloc")) {
    state.SkipWithError("cloc is not installed (scripts/install-deps)");
    return;
  }
  for (auto _ : state) {
    g_cloc = run_shell(project().dir.path(), "cloc --by-file --quiet src src-vessa > /dev/null");
    report(state, g_cloc);
  }
}
BENCHMARK(BM_ClocByFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CatEveryFile(benchmark::State& state) {
  for (auto _ : state) {
    g_cat = run_shell(project().dir.path(), "find src src-vessa -type f -print0 | xargs -0 cat > /dev/null");
    report(state, g_cat);
  }
}
BENCHMARK(BM_CatEveryFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Files per second of the analysis divided by those of cloc and of cat:
// above 1 means faster.
void BM_Ratios(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_ours);
  if (g_ours <= 0) return;
  if (g_cloc > 0) state.counters["vs_cloc"] = g_cloc / g_ours;
  if (g_cat > 0) state.counters["vs_cat"] = g_cat / g_ours;
  fmt::print("analyze_comment_density_dirs: {:.0f} files/s; {:.2f}x cloc --by-file; {:.2f}x cat > /dev/null\n",
             kFiles / g_ours, g_cloc > 0 ? g_cloc / g_ours : 0.0, g_cat > 0 ? g_cat / g_ours : 0.0);
}
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace
