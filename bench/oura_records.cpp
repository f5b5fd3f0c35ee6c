// Throughput of the Oura list reader on a synthetic 10 MB heart-rate answer
// ({"data":[{"bpm":..,"source":..,"timestamp":..},...]}), from the parsed answer as the sync
// reads it, with the parse included, and straight from the text of the array.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "domains/health/oura/records/oura_records.h"

namespace {

using halvo::json::Value;

const std::string& answer_text() {
  // Generated once, on the first call, and then shared. The views handed out by data_array_text
  // point into it, so it has to live as long as the program.
  static const std::string text = [] {
    std::string s = R"({"data":[)";
    const char* sources[] = {"awake", "rest", "workout", "live"};
    for (int i = 0; s.size() < 10'000'000; ++i) {
      if (i) s += ',';
      // Records lie five seconds apart. For i = 20000, sec is 100000 and the time reads
      // 2024-03-02T03:46:40+01:00; the % 28 keeps the day valid for March at any length.
      const int sec = i * 5;
      char ts[64];
      std::snprintf(ts, sizeof ts, "2024-03-%02dT%02d:%02d:%02d+01:00", 1 + (sec / 86400) % 28, (sec / 3600) % 24,
                    (sec / 60) % 60, sec % 60);
      const std::string t(ts);
      s += R"({"bpm":)" + std::to_string(50 + i % 90) + R"(,"source":")" + sources[i % 4] + R"(","timestamp":")" + t + R"("})";
    }
    s += "]}";
    return s;
  }();
  return text;
}

std::string_view data_array_text() {
  const std::string& t = answer_text();
  // Cuts off the 8 characters of {"data": in front and the closing brace behind, hence size minus
  // 9: {"data":[1]} has 12 characters and leaves the 3 of [1].
  return std::string_view(t).substr(8, t.size() - 9);
}

void BM_HeartRateListReader(benchmark::State& state) {
  // Parsed before the loop, so only the step from value to events is timed.
  const auto parsed = halvo::json::parse(answer_text());
  if (!parsed) {
    state.SkipWithError(parsed.error().text().c_str());
    return;
  }
  // Refers into parsed, which must outlive the loop.
  const Value& data = (*parsed)["data"];
  for (auto _ : state) {
    auto events = halvo::oura::deserialize_heart_rate_event(data);
    if (!events) state.SkipWithError(events.error().text().c_str());
    benchmark::DoNotOptimize(events);
  }
  // Counts the bytes of the answer's text although the loop reads the parsed value, so the rate
  // compares with the benchmark that includes the parse.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(answer_text().size()));
  state.counters["records"] = static_cast<double>(data.size());
}
BENCHMARK(BM_HeartRateListReader)->Unit(benchmark::kMillisecond);

void BM_HeartRateParseAndRead(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = halvo::json::parse(answer_text());
    auto events = halvo::oura::deserialize_heart_rate_event((*parsed)["data"]);
    if (!events) state.SkipWithError(events.error().text().c_str());
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(answer_text().size()));
}
BENCHMARK(BM_HeartRateParseAndRead)->Unit(benchmark::kMillisecond);

// Goes from text to events without a value in between. Its byte count is that of the array alone,
// 9 less than the whole answer.
void BM_HeartRateTextRoad(benchmark::State& state) {
  const std::string_view text = data_array_text();
  for (auto _ : state) {
    auto events = halvo::json::from_text<std::vector<halvo::oura::HeartRateEvent>>(text);
    if (!events) state.SkipWithError(events.error().text().c_str());
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_HeartRateTextRoad)->Unit(benchmark::kMillisecond);

}  // namespace
