// Cost of turning tool output into grouped issues through the dispatcher: 100,000 lines
// of real clippy output (the fixture crate's recorded run, repeated), and 25,000
// short-format lines with no blank line between them, each a message of its own (the
// fixture's recorded `cargo check --message-format short`, repeated). Besides the time, each case reports
// the process's peak resident memory after it ran (counter peak_rss_mb).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "support/text/text.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

namespace cq = halvo::code_quality;

namespace {

// The recorded lines repeated up to `count`; `keep` says which recorded lines take part.
template <class Keep>
std::vector<std::string> repeated(const char* fixture, std::size_t count, Keep keep) {
  const auto text =
      halvo::test::read_file(std::filesystem::path(HALVO_SOURCE_DIR) / "tests/fixtures/rust_warnings" / fixture);
  std::vector<std::string> recorded;
  for (auto l : halvo::text::lines(text))
    if (keep(l)) recorded.emplace_back(l);
  std::vector<std::string> lines;
  lines.reserve(count);
  while (lines.size() < count)
    for (const auto& l : recorded)
      if (lines.size() < count) lines.push_back(l);
  return lines;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, const std::vector<std::string>& lines) {
  const auto registry = cq::register_warning_parsers();
  std::uint32_t issues = 0;
  for (auto _ : state) {
    auto result = cq::dispatch_tool_warnings(registry, lines);
    issues = result.issue_count;
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
  state.counters["issues"] = issues;
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

void BM_ClippyOutput(benchmark::State& state) {
  run(state, repeated("cargo_clippy.txt", static_cast<std::size_t>(state.range(0)), [](std::string_view) { return true; }));
}
BENCHMARK(BM_ClippyOutput)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Only the diagnostic lines: no blank or whitespace line between them.
void BM_ShortFormatBlock(benchmark::State& state) {
  run(state, repeated("cargo_check_short.txt", static_cast<std::size_t>(state.range(0)),
                      [](std::string_view l) { return halvo::text::contains(l, ": warning: "); }));
}
BENCHMARK(BM_ShortFormatBlock)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
