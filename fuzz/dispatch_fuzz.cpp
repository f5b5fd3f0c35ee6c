// The compiler-warning and type-checker output readers: lines in, issues out.
// An input's first byte picks the reader (its value modulo 4: "0" the warning
// dispatcher, "1" the cargo output cutting, "2" the tsc output cutting, "3" the
// ESLint output), the rest is the text. No crash, and two time checks in
// processor time: a run far over a fixed cost per byte (plus an allowance) is a
// failure, and so is the text repeated eight times that costs more than three
// times eight single runs: a cost that grows faster than the input. The second
// check compares two runs made at the same moment, so a busy machine, which
// slows both, does not set it off; a check that fails is made twice more, and
// only a failure every time counts.
//
// What a run needs once (the registry, the expressions the readers compile on
// first use) is made before the first input. The growth check costs eight runs:
// a text of N bytes is checked when its hash falls in one of 1 + N / 256 slots,
// so the check costs each input about as much as a run over 2 KiB would, and a
// given input is always checked or never.
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/backend.h"
#include "domains/admin/code_analysis/code_quality/parsers/frontend.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"

namespace {

namespace cq = halvo::code_quality;

constexpr std::chrono::microseconds kAllowance{200'000};
constexpr std::chrono::microseconds kPerByte{500};  // sanitized build on a busy machine; real runs are far faster
constexpr int kRepeats = 8;
constexpr int kGrowth = 3;  // how much more than linear the repeated run may cost
constexpr std::size_t kCheckedBytes = 256;  // one growth check per this many bytes of input, on average
constexpr int kAttempts = 3;

// The time is the thread's processor time, so other processes' work is not counted.
std::chrono::nanoseconds cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

const cq::WarningParserRegistry& registry() {
  static const auto r = cq::register_warning_parsers();
  return r;
}

enum class Reader { dispatch, cargo, tsc, eslint };
constexpr const char* kNames[] = {"dispatch", "cargo output", "tsc output", "eslint output"};

void read(Reader reader, std::string_view text) {
  const auto& r = registry();
  switch (reader) {
    case Reader::dispatch: (void)cq::dispatch_tool_warnings(r, cq::output_lines(text)); break;
    case Reader::cargo: (void)cq::parse_backend_output(r, r.file_extractor(), text, text); break;
    case Reader::tsc: (void)cq::parse_tsc_output(r, r.file_extractor(), "", text); break;
    case Reader::eslint: (void)cq::parse_eslint_output(r, r.file_extractor(), text, ""); break;
  }
}

long long micros(std::chrono::nanoseconds d) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

std::chrono::nanoseconds run_time(Reader reader, std::string_view text) {
  const auto start = cpu_now();
  read(reader, text);
  return cpu_now() - start;
}

std::chrono::nanoseconds limit_of(std::string_view text) {
  return kAllowance + kPerByte * static_cast<std::int64_t>(text.size());
}

// FNV-1a.
std::uint64_t hash_of(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

// The registry and every reader's first-use expressions are made before the first input,
// outside its time limits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string lines =
      "warning: unused variable: `x`\n  --> src/main.rs:1:5\n\n"
      "warning: `crate` (bin \"crate\") generated 1 warning (run `cargo fix --bin \"crate\"` to apply 1 suggestion)\n"
      "    Finished `dev` profile [unoptimized + debuginfo] target(s) in 0.51s\n"
      "src/a.ts(4,24): error TS2339: Property 'foo' does not exist on type 'Bar'.\n";
  const std::string eslint =
      "[{\"filePath\":\"/p/a.ts\",\"messages\":[{\"ruleId\":\"no-unused-vars\",\"severity\":1,\"message\":\"x\","
      "\"line\":1,\"column\":1}]}]\n";
  for (auto reader : {Reader::dispatch, Reader::cargo, Reader::tsc, Reader::eslint}) read(reader, lines);
  read(Reader::eslint, eslint);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto reader = static_cast<Reader>(data[0] % 4);
  const char* name = kNames[static_cast<int>(reader)];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool grows = hash_of(text) % (1 + text.size() / kCheckedBytes) == 0;
  std::string repeated;
  if (grows) {
    repeated.reserve((text.size() + 1) * kRepeats);
    for (int i = 0; i < kRepeats; ++i) repeated += text + "\n";
  }
  // A check that fails is made again on fresh runs, twice: a cost that grows with the
  // input comes back every time, a pause of the machine (a page mapped or unmapped
  // while other processors are busy counts as this thread's time) does not.
  char failure[200] = "";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto once = run_time(reader, text);
    if (once > limit_of(text)) {
      snprintf(failure, sizeof failure, "%s took %lld us for %zu bytes (limit %lld us)", name, micros(once),
               text.size(), micros(limit_of(text)));
      continue;
    }
    if (!grows) return 0;
    const auto many = run_time(reader, repeated);
    if (many > limit_of(repeated)) {
      snprintf(failure, sizeof failure, "%s took %lld us for %zu bytes (limit %lld us)", name, micros(many),
               repeated.size(), micros(limit_of(repeated)));
      continue;
    }
    if (many > kAllowance + kGrowth * kRepeats * once) {
      snprintf(failure, sizeof failure, "%s: %d repeats took %lld us, one %lld us: faster than linear growth", name,
               kRepeats, micros(many), micros(once));
      continue;
    }
    return 0;
  }
  fprintf(stderr, "%s, %d times\n", failure, kAttempts);
  std::abort();
}
