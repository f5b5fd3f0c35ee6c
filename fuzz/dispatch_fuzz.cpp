// The compiler-warning and type-checker output readers: lines in, issues out,
// through the warning dispatcher and the cargo and tsc output cutting. No
// crash, and two time checks in processor time: a run far over a fixed cost per
// byte (plus an allowance) is a failure, and so is an input repeated eight times
// that costs more than three times eight single runs: a cost that grows faster
// than the input. The second check compares two runs made at the same moment,
// so a busy machine, which slows both, does not set it off.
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
constexpr std::chrono::microseconds kPerByte{500};  // sanitized build on a busy machine; real runs are far faster
constexpr int kRepeats = 8;
constexpr int kGrowth = 3;  // how much more than linear the repeated run may cost

// Each run is made twice and the second one is timed: the first compiles what the readers
// build on first use.
// The time is the thread's processor time, so other processes' work is not counted.
std::chrono::nanoseconds cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::chrono::nanoseconds timed(std::string_view what, std::string_view text, auto run) {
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
  return took;
}

std::chrono::nanoseconds run_all(const cq::WarningParserRegistry& registry, std::string_view text) {
  std::chrono::nanoseconds total{};
  total += timed("dispatch", text, [&] { (void)cq::dispatch_tool_warnings(registry, cq::output_lines(text)); });
  total += timed("cargo output", text, [&] {
    (void)cq::parse_backend_output(registry, registry.file_extractor(), text, text);
  });
  total += timed("tsc output", text, [&] { (void)cq::parse_tsc_output(registry, registry.file_extractor(), "", text); });
  total += timed("eslint output", text, [&] {
    (void)cq::parse_eslint_output(registry, registry.file_extractor(), text, "");
  });
  return total;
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
  const auto once = run_all(registry, text);
  std::string repeated;
  for (int i = 0; i < kRepeats; ++i) repeated += text + "\n";
  const auto many = run_all(registry, repeated);
  if (many > kAllowance + kGrowth * kRepeats * once) {
    fprintf(stderr, "%d repeats took %lld us, one %lld us: faster than linear growth\n", kRepeats,
            static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(many).count()),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(once).count()));
    std::abort();
  }
  return 0;
}
