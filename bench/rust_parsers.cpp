// Cost of turning compiler output into grouped issues: 20,000 lines of real cargo
// clippy output (the fixture crate's recorded run, repeated) through the dispatcher, and
// as many lines of the type checker's output of the TypeScript fixture project.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "support/text/text.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

namespace cq = halvo::code_quality;

namespace {

// Repeats the recording until count lines are there and cuts the last pass short: 300 recorded
// lines and a count of 20000 make 66 full passes and 200 lines more. The recording must have at
// least one line, since only added lines end the outer loop.
std::vector<std::string> compiler_output(std::size_t count,
                                         std::string_view recording = "tests/fixtures/rust_warnings/cargo_clippy.txt") {
  const auto text = halvo::test::read_file(std::filesystem::path(HALVO_SOURCE_DIR) / recording);
  const auto recorded = halvo::text::lines(text);
  std::vector<std::string> lines;
  lines.reserve(count);
  while (lines.size() < count)
    for (auto l : recorded)
      if (lines.size() < count) lines.emplace_back(l);
  return lines;
}

// The registry and the lines are made before the loop, so only dispatching is timed. Items are
// lines, which makes the reported rate lines per second.
void BM_DispatchCompilerOutput(benchmark::State& state) {
  const auto registry = cq::register_warning_parsers();
  const auto lines = compiler_output(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto result = cq::dispatch_tool_warnings(registry, lines);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DispatchCompilerOutput)->Arg(20000)->Unit(benchmark::kMillisecond);

// Uses the same full registry as the cargo benchmark, so a difference between the two comes from
// the input and not from the set of parsers.
void BM_DispatchTypeCheckerOutput(benchmark::State& state) {
  const auto registry = cq::register_warning_parsers();
  const auto lines =
      compiler_output(static_cast<std::size_t>(state.range(0)), "tests/fixtures/typescript_errors/tsc_output.txt");
  for (auto _ : state) {
    auto result = cq::dispatch_tool_warnings(registry, lines);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DispatchTypeCheckerOutput)->Arg(20000)->Unit(benchmark::kMillisecond);

// Measures the set-up that the two dispatch benchmarks keep out of their loops, including the
// release of each registry.
void BM_BuildRegistry(benchmark::State& state) {
  for (auto _ : state) {
    auto registry = cq::register_warning_parsers();
    benchmark::DoNotOptimize(registry);
  }
}
BENCHMARK(BM_BuildRegistry)->Unit(benchmark::kMillisecond);

}  // namespace
