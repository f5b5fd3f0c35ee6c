// analyze_code_scalability_command against jscpd (npm) on the same files: the
// comment-density benchmark's generated project at 10^3, 10^4 and 10^5 files,
// one large Rust file of 2500 functions, and real code: the tokio 1.24.2 source that
// Debian's librust-tokio-dev installs (420 Rust files; skipped where it is missing).
// The analysis runs with the configuration's default methods (regex, fuzzy,
// structural). jscpd is looked up as HALVO_JSCPD, then in the build folder's
// bench-tools (npm i -E --prefix build/bench-tools jscpd@5.3.2), then where
// scripts/install-deps puts the pinned one (HALVO_JSCPD_DIR, by default
// ~/.cache/halvo/jscpd), then on PATH; without it
// its entries are skipped. The last entry prints how each grows from 10^3 to
// 10^5 files.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "domains/admin/code_analysis/code_scalability/register.h"
#include "generated_project.h"
#include "platform/outside/outside.h"
#include "platform/process/process.h"
#include "platform/shell/dispatcher.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace halvo;
using Clock = std::chrono::steady_clock;

// A project folder with the working folder "app" in it, so that the target
// "." of the analysis is the project itself.
struct Tree {
  test::TempDir dir{"halvo-bench-scal"};
  // With 0 folders the tree holds just the empty "app", for callers that put their own files
  // beside it.
  explicit Tree(int folders) {
    fs::create_directories(dir.path() / "app");
    if (folders > 0) halvo::bench::write_generated_project(dir.path(), folders);
  }
};

Tree& generated(int folders) {
  // Each size is generated on its first request and kept until the process ends, so the analysis
  // and jscpd entries of one size read the very same files. If generation throws, the slot stays
  // null and the next call tries again.
  static std::map<int, std::unique_ptr<Tree>> trees;
  auto& t = trees[folders];
  if (!t) t = std::make_unique<Tree>(folders);
  return *t;
}

// One file of many functions: handlers of 3 to 9 statements, alike in shape,
// the way generated or copied code looks.
Tree& large_file() {
  static Tree tree(0);
  // A function-local static runs its initializer once, so the file is written on the first call
  // and later calls just return the tree.
  static bool written = [] {
    std::string text;
    for (int i = 0; i < 2500; ++i) {
      text += fmt::format("fn handler_{}(input: &[u32]) -> u32 {{\n", i);
      // The length cycles with the index: handler_0 has 3 statements, handler_6 has 9, handler_7
      // has 3 again. At least v0 therefore exists for the closing line. The defaults vary as well:
      // handler_50 gets 100 % 97 = 3 for v2.
      for (int j = 0; j < 3 + i % 7; ++j)
        text += fmt::format("    let v{} = input.get({}).copied().unwrap_or({});\n", j, j, (i * j) % 97);
      text += fmt::format("    if v0 > {} {{ v0 }} else {{ 0 }}\n}}\n\n", i % 13);
    }
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // either tool reads it.
    std::ofstream(tree.dir.path() / "large.rs") << text;
    return true;
  }();
  (void)written;
  return tree;
}

constexpr const char* kTokioSource = "/usr/share/cargo/registry/tokio-1.24.2";

// A copy of tokio's source beside the working folder; nothing where it is not installed.
Tree* tokio() {
  // The outcome is remembered for the whole process, including the null for a missing source, so
  // callers must test the pointer before use.
  static std::unique_ptr<Tree> tree = []() -> std::unique_ptr<Tree> {
    if (!fs::is_directory(kTokioSource)) return nullptr;
    auto t = std::make_unique<Tree>(0);
    fs::copy(kTokioSource, t->dir.path() / "tokio", fs::copy_options::recursive);
    return t;
  }();
  return tree.get();
}

std::optional<fs::path> jscpd() {
  // An explicit path is taken as it is, without an existence check, so a wrong one is not replaced
  // by a later candidate. An empty value counts as unset.
  if (const char* p = std::getenv("HALVO_JSCPD"); p && *p) return fs::path(p);
  fs::path local = fs::path(HALVO_BINARY_DIR) / "bench-tools/node_modules/.bin/jscpd";
  if (fs::exists(local)) return local;
  const char* pinned_dir = std::getenv("HALVO_JSCPD_DIR");
  const char* home = std::getenv("HOME");
  // Guards the path construction below, which must not get a null pointer. HALVO_JSCPD_DIR wins
  // over HOME and is used without the ".cache/halvo/jscpd" part; with neither set, the search goes
  // straight on to PATH.
  if ((pinned_dir && *pinned_dir) || (home && *home)) {
    fs::path pinned = (pinned_dir && *pinned_dir) ? fs::path(pinned_dir) : fs::path(home) / ".cache/halvo/jscpd";
    pinned /= "node_modules/.bin/jscpd";
    if (fs::exists(pinned)) return pinned;
  }
  return process::find_program("jscpd");
}

// The link between the entries and BM_Summary. Keys are "ours/" or "jscpd/" followed by the folder
// count, "large" or "tokio"; an entry that is skipped or fails leaves no key.
std::map<std::string, double> g_seconds;  // by entry name

double analyze(const Tree& tree, std::uint64_t max_file_size) {
  auto old = fs::current_path();
  // The working folder belongs to the whole process, so nothing that relies on relative paths may
  // run beside this function.
  fs::current_path(tree.dir.path() / "app");
  shell::App app;
  shell::Dispatcher dispatcher(app);
  code_scalability::register_scalability_commands(dispatcher, halvo::system_outside());
  json::Value args = {{"targetPath", "."},
                         {"includePatterns", json::Value::array()},
                         {"excludePatterns", json::Value::array()},
                         {"analysisMethods", {"regex", "fuzzy", "structural"}},
                         {"similarityThreshold", 0.8},
                         {"maxFileSize", max_file_size},
                         {"includeNodeModules", false},
                         {"analyzeTs", true},
                         {"analyzeRust", true},
                         {"analyzeOther", true}};
  // Setting up the dispatcher and the arguments stays outside the measured time; wrapping the
  // arguments in a payload and the call itself are inside.
  auto start = Clock::now();
  auto r = dispatcher.invoke("analyze_code_scalability_command", shell::Payload::json(args));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Restored before the result is checked, so that an error answer, which throws on the next line,
  // does not leave the following entries in this tree's folder.
  fs::current_path(old);
  if (!r) throw std::runtime_error(r.error().text().substr(0, 300));
  benchmark::DoNotOptimize(r);
  return seconds;
}

// Measures the whole child process, its start-up included, whereas analyze() times a call inside
// this process. On small trees that share weighs more in the ratio.
double run_jscpd(const fs::path& program, const Tree& tree) {
  process::Command c{.program = program.string(),
                     .args = {"--silent", "--no-gitignore", "--max-size", "10mb", "--pattern",
                              "**/*.{ts,tsx,rs,js,jsx}", "."},
                     .cwd = tree.dir.path(),
                     .timeout = std::chrono::minutes(30)};
  auto start = Clock::now();
  auto r = process::system_runner().run(c);
  // Covers both a program that could not be run, where r holds an error, and one that ended
  // unsuccessfully, where r holds its description and error output. The callers turn the exception
  // into a skipped entry.
  if (!r || !r->success()) throw std::runtime_error("jscpd failed: " + (r ? r->describe() + " " + r->err : r.error().text()));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_AnalyzeGeneratedProject(benchmark::State& state) {
  const int folders = static_cast<int>(state.range(0));
  // Fetched before the loop; the time reported is in any case only what analyze() returns, since
  // the entry uses manual time.
  Tree& tree = generated(folders);
  for (auto _ : state) {
    try {
      double s = analyze(tree, 1048576);
      g_seconds[fmt::format("ours/{}", folders)] = s;
      state.SetIterationTime(s);
      state.counters["files"] = folders * halvo::bench::kFilesPerFolder;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}
// The arguments are folder counts, not file counts: 10, 100 and 1000 folders stand for 10^3, 10^4
// and 10^5 files.
BENCHMARK(BM_AnalyzeGeneratedProject)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_JscpdGeneratedProject(benchmark::State& state) {
  const int folders = static_cast<int>(state.range(0));
  // Looked up before the tree is requested, so a missing program does not cost the generation of a
  // project.
  auto program = jscpd();
  if (!program) {
    state.SkipWithError("jscpd not found (npm i -E --prefix build/bench-tools jscpd@5.3.2)");
    return;
  }
  Tree& tree = generated(folders);
  for (auto _ : state) {
    try {
      double s = run_jscpd(*program, tree);
      g_seconds[fmt::format("jscpd/{}", folders)] = s;
      state.SetIterationTime(s);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}
BENCHMARK(BM_JscpdGeneratedProject)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_AnalyzeLargeFile(benchmark::State& state) {
  Tree& tree = large_file();
  for (auto _ : state) {
    try {
      // 10u << 20 is 10,485,760 bytes, ten times the limit used for the generated projects and in
      // line with the 10mb given to jscpd.
      double s = analyze(tree, 10u << 20);
      g_seconds["ours/large"] = s;
      state.SetIterationTime(s);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}
BENCHMARK(BM_AnalyzeLargeFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_JscpdLargeFile(benchmark::State& state) {
  auto program = jscpd();
  if (!program) {
    state.SkipWithError("jscpd not found (npm i -E --prefix build/bench-tools jscpd@5.3.2)");
    return;
  }
  Tree& tree = large_file();
  for (auto _ : state) {
    try {
      double s = run_jscpd(*program, tree);
      g_seconds["jscpd/large"] = s;
      state.SetIterationTime(s);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}
BENCHMARK(BM_JscpdLargeFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_AnalyzeTokio(benchmark::State& state) {
  Tree* tree = tokio();
  if (!tree) {
    state.SkipWithError("tokio's source is not installed (apt-get install librust-tokio-dev)");
    return;
  }
  for (auto _ : state) {
    try {
      double s = analyze(*tree, 10u << 20);
      g_seconds["ours/tokio"] = s;
      state.SetIterationTime(s);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}
BENCHMARK(BM_AnalyzeTokio)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_JscpdTokio(benchmark::State& state) {
  auto program = jscpd();
  Tree* tree = tokio();
  if (!program || !tree) {
    // When both are missing, the message names jscpd.
    state.SkipWithError(!program ? "jscpd not found (npm i -E --prefix build/bench-tools jscpd@5.3.2)"
                                 : "tokio's source is not installed (apt-get install librust-tokio-dev)");
    return;
  }
  for (auto _ : state) {
    try {
      double s = run_jscpd(*program, *tree);
      g_seconds["jscpd/tokio"] = s;
      state.SetIterationTime(s);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}
BENCHMARK(BM_JscpdTokio)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Time against jscpd per size (above 1: the analysis is slower), and growth
// from 10^3 to 10^5 files (100 would be linear).
void BM_Summary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_seconds);
  // The contains() test keeps operator[] from inserting an entry for a missing key; 0.0 then
  // stands for "not measured".
  auto get = [](const std::string& k) { return g_seconds.contains(k) ? g_seconds[k] : 0.0; };
  for (const char* size : {"10", "100", "1000", "large", "tokio"}) {
    double ours = get(fmt::format("ours/{}", size)), theirs = get(fmt::format("jscpd/{}", size));
    // With 2 s against 0.5 s the ratio is 4.00. A missing jscpd time prints 0.00 instead of
    // dividing by zero.
    fmt::print("{:>6}: analysis {:.3f} s, jscpd {:.3f} s, ratio {:.2f}\n", size, ours, theirs,
               theirs > 0 ? ours / theirs : 0.0);
  }
  // From 0.2 s to 20 s prints x100.0. If either end was not measured, the result is x0.0.
  double o1 = get("ours/10"), o3 = get("ours/1000"), j1 = get("jscpd/10"), j3 = get("jscpd/1000");
  fmt::print("growth 10^3 -> 10^5 files: analysis x{:.1f}, jscpd x{:.1f}\n", o1 > 0 ? o3 / o1 : 0.0,
             j1 > 0 ? j3 / j1 : 0.0);
}
// Benchmarks run in the order of registration, so this one has to stay last to find the times of
// the others.
BENCHMARK(BM_Summary)->Iterations(1);

}  // namespace
