// Reading a 1 MB JSON document: the record layer's text reader (straight into records) against
// the value type's own parser (halvo::json::Value::parse, nlohmann's) on the same bytes. BM_Ratio
// reports record time / nlohmann time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "support/json/json.h"
#include "support/json/value.h"

namespace {

// Mirrors one element of "samples". The value is optional because the generated document holds a
// null there.
struct Sample {
  std::string timestamp;
  std::optional<double> value;
  std::uint32_t count = 0;
};

// Mirrors one element of the top-level array. It has no member for the document's "unknown_field",
// so the record reader also has to get past a nested value that it does not keep.
struct Day {
  std::string id;
  std::string day;
  std::optional<std::int32_t> score;
  double temperature_deviation = 0;
  bool complete = false;
  std::vector<Sample> samples;
  std::map<std::string, std::int32_t> contributors;
  std::optional<std::string> note;
};

}  // namespace

// Pairs JSON keys with the members they fill. It stands outside the unnamed namespace because a
// specialisation must be declared in a namespace that encloses the template.
template <>
struct halvo::json::Record<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::make_tuple(field("timestamp", &Sample::timestamp), field("value", &Sample::value),
                                                 field("count", &Sample::count).or_default());
};

// Both specialisations must come before the from_text calls below, the first use that needs them.
template <>
struct halvo::json::Record<Day> {
  static constexpr std::string_view name = "Day";
  static constexpr auto fields = std::make_tuple(
      field("id", &Day::id), field("day", &Day::day), field("score", &Day::score),
      field("temperature_deviation", &Day::temperature_deviation).or_default(), field("complete", &Day::complete).or_default(),
      field("samples", &Day::samples).or_default(), field("contributors", &Day::contributors).or_default(),
      field("note", &Day::note));
};

namespace {

// Built on the first call and kept, so all the benchmarks here read identical bytes and none times
// the building.
const std::string& doc() {
  static const std::string doc = [] {
    std::string s = "[";
    // The size is tested before an element is added, so the text ends just past 1 MiB (1048576
    // bytes) and the last element is whole.
    for (int i = 0; s.size() < (1u << 20); ++i) {
      if (i) s += ',';
      // Adding i to a twelve-digit base keeps the ids distinct and equally long, and 10 + i % 20
      // keeps the day at two digits: i = 23 gives 2025-03-13.
      s += "{\"id\":\"8f14e45f-ceea-467f-a0e6-" + std::to_string(100000000000 + i) + "\",\"day\":\"2025-03-" +
           std::to_string(10 + i % 20) + "\",\"score\":" + std::to_string(60 + i % 40) +
           ",\"temperature_deviation\":" + std::to_string(-0.5 + (i % 100) / 97.0) +
           ",\"complete\":true,\"unknown_field\":{\"a\":[1,2,3]},\"samples\":[";
      for (int k = 0; k < 6; ++k) {
        if (k) s += ',';
        // With k from 0 to 5 the minute stays within 08:10 to 08:15. Sample 3 has a null value;
        // sample 2 has 57.250000.
        s += "{\"timestamp\":\"2025-03-14T08:1" + std::to_string(k) + ":00.000+00:00\",\"value\":" +
             (k == 3 ? std::string("null") : std::to_string(55.25 + k)) + ",\"count\":" + std::to_string(k) + "}";
      }
      s += "],\"contributors\":{\"activity_balance\":" + std::to_string(i % 90) + ",\"body_temperature\":98,"
           "\"hrv_balance\":77,\"resting_heart_rate\":61},\"note\":\"caf\\u00e9 \\\"ok\\\"\"}";
    }
    s += "]";
    return s;
  }();
  return doc;
}

void BM_RecordTextReader(benchmark::State& state) {
  const std::string& d = doc();
  for (auto _ : state) {
    auto r = halvo::json::from_text<std::vector<Day>>(d);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_RecordTextReader)->Unit(benchmark::kMillisecond);

// Ends at the generic value and builds no Day, so the record reader delivers more finished work
// for its time.
void BM_NlohmannParse(benchmark::State& state) {
  const std::string& d = doc();
  for (auto _ : state) {
    auto v = halvo::json::Value::parse(d);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_OwnParseToValue(benchmark::State& state) {
  const std::string& d = doc();
  for (auto _ : state) {
    auto v = halvo::json::parse(d);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_OwnParseToValue)->Unit(benchmark::kMillisecond);

// Both readers in turn on the same bytes; "ratio" = record reader time / nlohmann time.
void BM_Ratio(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const std::string& d = doc();
  // Sums in milliseconds over all iterations, divided by the iteration count only at the end.
  double record = 0, nl = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    auto r = halvo::json::from_text<std::vector<Day>>(d);
    // Ends the first interval and starts the second. Both results are freed after t2, so unlike
    // the separate benchmarks these times leave out destruction.
    auto t1 = clock::now();
    auto v = halvo::json::Value::parse(d);
    auto t2 = clock::now();
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(v);
    record += std::chrono::duration<double, std::milli>(t1 - t0).count();
    nl += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(d.size());
  state.counters["record_ms"] = record / n;
  state.counters["nlohmann_ms"] = nl / n;
  // Below 1 the record reader is faster: 6 ms against 8 ms gives 0.75. The test avoids a division
  // by zero.
  state.counters["ratio"] = nl > 0 ? record / nl : 0;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond);

}  // namespace
