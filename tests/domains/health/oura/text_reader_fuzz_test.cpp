// Randomised damage to valid stored days, read on both roads: the readers never crash, and
// whatever they accept writes back into text that reads again to the same written form.
// Deterministic (fixed seed, bounded rounds) so it runs briefly in every test run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "domains/health/oura/records/oura_records.h"
#include "domains/health/oura/sample_day.h"
#include "testkit/result_matchers.h"

namespace halvo::oura {
namespace {

constexpr std::string_view alphabet = "{}[],:\"\\0123456789.eE+-ntrufalse \n\tTZz";

std::string mutate(std::string s, std::mt19937& rng, const std::vector<std::string>& seeds) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n ? n - 1 : 0)(rng); };
  const int steps = 1 + static_cast<int>(pick(4));
  for (int i = 0; i < steps; ++i) {
    switch (pick(6)) {
      case 0:  // replace a byte
        if (!s.empty()) s[pick(s.size())] = alphabet[pick(alphabet.size())];
        break;
      case 1:  // insert a byte
        s.insert(s.begin() + static_cast<long>(pick(s.size() + 1)), alphabet[pick(alphabet.size())]);
        break;
      case 2: {  // delete a run
        if (s.empty()) break;
        std::size_t at = pick(s.size());
        s.erase(at, 1 + pick(16));
        break;
      }
      case 3: {  // repeat a run
        if (s.empty()) break;
        std::size_t at = pick(s.size());
        std::string run = s.substr(at, 1 + pick(32));
        s.insert(pick(s.size() + 1), run);
        break;
      }
      case 4: {  // splice in a piece of another seed
        const std::string& o = seeds[pick(seeds.size())];
        std::size_t at = pick(o.size());
        s.insert(pick(s.size() + 1), o.substr(at, 1 + pick(64)));
        break;
      }
      default:  // a random byte, also outside ASCII
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
        break;
    }
  }
  return s;
}

void expect_stable(const DailyOuraRecord& d, const std::string& input) {
  const std::string once = write_daily_oura_record(d);
  auto again = json::from_text<DailyOuraRecord>(once);
  ASSERT_THAT(again, IsOk()) << "\ninput: " << input << "\nwritten: " << once;
  EXPECT_EQ(write_daily_oura_record(*again), once) << "input: " << input;
}

TEST(OuraTextReaderFuzz, DamagedDaysNeverCrash) {
  const std::vector<std::string> seeds = {
      std::string(samples::full_day_json),
      R"({"date":"2024-03-05","tag":[],"session":[],"workout":[],"created_at":"2024-03-05T10:11:12+02:00","synced_at":"2024-03-05T08:11:12Z"})",
      R"(["2024-03-05",null,null,null,null,null,null,null,null,[],[1,2],null,[],null,null,[{"calories":1e308}],"2024-03-05T08:00:00Z","2024-03-05T08:00:00Z"])",
  };
  std::mt19937 rng(20240305);
  int accepted_text = 0;
  int accepted_value = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string input = mutate(seeds[static_cast<std::size_t>(round) % seeds.size()], rng, seeds);
    if (auto t = json::from_text<DailyOuraRecord>(input)) {
      ++accepted_text;
      expect_stable(*t, input);
    }
    if (auto v = json::parse(input)) {
      if (auto d = read_daily_oura_record_value(*v)) {
        ++accepted_value;
        expect_stable(*d, input);
      }
    }
    (void)read_daily_oura_records_text("[" + input + "]");
    if (HasFailure()) break;
  }
  // The damage is mild enough that some inputs still read.
  EXPECT_GT(accepted_text, 100);
  EXPECT_GT(accepted_value, 100);
  RecordProperty("accepted_text", accepted_text);
  RecordProperty("accepted_value", accepted_value);
}

TEST(OuraTextReaderFuzz, DeepNestingIsAnError) {
  const std::string deep(100000, '[');
  EXPECT_TRUE(json::from_text<DailyOuraRecord>(deep).error().text().starts_with("recursion limit exceeded at line 1 column "));
  EXPECT_TRUE(read_daily_oura_records_text(deep).error().text().starts_with("recursion limit exceeded"));
  EXPECT_TRUE(json::parse(deep).error().text().starts_with("recursion limit exceeded"));
  EXPECT_FALSE(read_optional_text<FullSleepRecord>(deep));
  // Inside a known member and inside an unknown one (skipped without recursion).
  EXPECT_FALSE(json::from_text<DailyOuraRecord>(R"({"tag":)" + deep));
  EXPECT_FALSE(json::from_text<DailyOuraRecord>(R"({"heartrate":)" + deep));
  EXPECT_FALSE(json::from_text<DailyOuraRecord>(R"({"unknown":)" + deep));
  const std::string closed = R"({"x":)" + deep + std::string(100000, ']') + "}";
  auto skipped = json::from_text<Vo2MaxRecord>(closed);
  EXPECT_THAT(skipped, IsOk());

  // A deep value tree read on the value road.
  json::Value v = json::Value::array();
  for (int i = 0; i < 2000; ++i) v = json::Value::array({std::move(v)});
  json::Value row = {{"episodes", v}};
  EXPECT_FALSE(json::from_value<RestModePeriodRecord>(row));
  json::Value skipped_value = {{"unknown", v}};
  EXPECT_TRUE(json::from_value<RestModePeriodRecord>(skipped_value));
}

}  // namespace
}  // namespace halvo::oura
