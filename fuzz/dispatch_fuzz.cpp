// The compiler-warning and type-checker output readers: lines in, issues out,
// through the warning dispatcher and the cargo and tsc output cutting. No
// crash, and a time check: a run that takes longer than a fixed cost per byte
// of its input (plus an allowance) in processor time is a failure. Each input is also
// run repeated eight times, so that a cost that grows faster than the input
// shows as a run over the limit.
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/scripts/code_quality/parsers/backend.h"
#include "domains/admin/scripts/code_quality/parsers/frontend.h"
#include "domains/admin/scripts/code_quality/parsers/warning_parsers/registry.h"

namespace {

namespace cq = halvo::admin::code_quality;

constexpr std::chrono::microseconds kAllowance{200'000};
constexpr std::chrono::microseconds kPerByte{50};  // sanitized build; real runs are far faster

// Each run is made twice and the second one is timed: the first compiles what the readers
// build on first use.
// The time is the thread's processor time, so a busy machine does not count.
std::chrono::nanoseconds cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

void timed(std::string_view what, std::string_view text, auto run) {
  run();
  auto start = cpu_now();
  run();
  auto took = cpu_now() - start;
  auto limit = kAllowance + kPerByte * static_cast<std::int64_t>(text.size());
  if (took > limit) {
    fprintf(stderr, "%.*s took %lld us for %zu bytes (limit %lld us)\n", static_cast<int>(what.size()), what.data(),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()), text.size(),
            static_cast<long long>(limit.count()));
    std::abort();
  }
}

void run_all(const cq::WarningParserRegistry& registry, std::string_view text) {
  timed("dispatch", text, [&] { (void)cq::dispatch_tool_warnings(registry, cq::output_lines(text)); });
  timed("cargo output", text, [&] {
    (void)cq::parse_backend_output(registry, registry.file_extractor(), text, text);
  });
  timed("tsc output", text, [&] { (void)cq::parse_tsc_output(registry, registry.file_extractor(), "", text); });
  timed("eslint output", text, [&] {
    (void)cq::parse_eslint_output(registry, registry.file_extractor(), text, "");
  });
}

const cq::WarningParserRegistry& registry() {
  static const auto r = cq::register_warning_parsers();
  return r;
}

}  // namespace

// The parsers are compiled before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)cq::dispatch_tool_warnings(registry(), {"warning: unused variable: `x`", "  --> src/main.rs:1:5", ""});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& registry = ::registry();
  std::string text(reinterpret_cast<const char*>(data), size);
  run_all(registry, text);
  std::string repeated;
  for (int i = 0; i < 8; ++i) repeated += text + "\n";
  run_all(registry, repeated);
  return 0;
}
