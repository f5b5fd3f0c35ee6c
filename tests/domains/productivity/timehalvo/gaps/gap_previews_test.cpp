// The previews and the shortfall impact over fixed shortfall answers.
#include <gtest/gtest.h>

#include "domains/productivity/timehalvo/gaps/gap_previews.h"
#include "domains/productivity/timehalvo/gaps/shortfall_impact.h"
#include "support/time/calendar.h"
#include "testkit/result_matchers.h"

namespace halvo::gaps {
namespace {

using namespace std::chrono;
using Json = json::Value;

// Checks the gap previews and the shortfall impact without a database or network: each test builds
// a request or a list of sessions, pairs it with a canned shortfall answer and compares the
// resulting JSON or the error text. The helpers produce those inputs, and a source made here hands
// out the same answer however often it is read. Where a second read must differ, the test supplies
// its own counting lambda instead. Some results are compared as whole text, which pins key order
// and number formatting as well as values.
ShortfallSource answering(Json answer) {
  return [answer]() -> Result<json::Value> { return answer; };
}

// Rows keep their order and duplicates are not merged, which the impact test with two "A" rows
// depends on. The hours are doubles here, so the case that needs an integer shortfall writes its
// JSON by hand.
Json shortfalls(std::initializer_list<std::tuple<const char*, const char*, double>> rows) {
  Json list = Json::array();
  for (const auto& [w, a, h] : rows) list.push_back({{"workspace", w}, {"aspect", a}, {"shortfall_until_today", h}});
  return Json{{"shortfalls", list}, {"worked_today", 0.0}};
}

FillGapsRequest week_of(std::vector<DayHoursInput> d) { return {"2025-03-03", std::move(d)}; }

// Takes date and times as raw text, so a test can pass unpadded or invalid values. The notes are
// left unset and therefore appear as null in the preview.
DetailedEntry detailed(std::string ws, std::string date, std::string start, std::string end, double hours) {
  return {std::move(ws), "Programming", std::move(date), std::move(start), std::move(end), hours, std::nullopt};
}

// Times are minutes since midnight on one fixed day: 840 with a length of 90 runs from 14:00 to
// 15:30. The end must stay below 1440, because the hour is a plain division and does not carry
// into the next date.
GapEntry session(std::string ws, std::string aspect, int start_minute, int minutes) {
  const time::Date d = 2025y / March / 3;
  auto at = [d](int m) { return time::NaiveDateTime{d, {.hour = m / 60, .minute = m % 60}}; };
  return {std::move(ws), std::move(aspect), std::nullopt, at(start_minute), at(start_minute + minutes)};
}

TEST(DetailedPreview, GroupsByDayAndCountsBothWays) {
  // "2024-03-05" and "2024-3-5" are the same day, so three entries make two groups. Within that
  // day B's 22:00 entry stays ahead of A's 10:00 one, which is input order and not start order.
  // The request's own 99 hours do not show up in the result: the total is 2.0 + 1.0 + 1.0.
  DetailedGapsRequest r{"ignored",
                        {detailed("A", "2024-03-06", "9:00", "09:59", 2.0), detailed("B", "2024-03-05", "22:00", "01:00", 1.0),
                         detailed("A", "2024-3-5", "10:00", "11:00", 1.0)},
                        99};
  auto a = build_detailed_gap_preview(r);
  ASSERT_THAT(a, IsOk());
  EXPECT_EQ((*a)["preview_entries"], 3);
  EXPECT_EQ((*a)["total_hours"], 4.0);
  ASSERT_EQ((*a)["entries_by_date"].size(), 2u);
  EXPECT_EQ((*a)["entries_by_date"][0]["date"], "2024-03-05");
  EXPECT_EQ((*a)["entries_by_date"][0]["entries"][0]["workspace"], "B");
  EXPECT_EQ((*a)["entries_by_date"][0]["total_hours"], 2.0);
  EXPECT_EQ((*a)["entries_by_date"][1]["entries"][0]["start_time"], "09:00");
  EXPECT_EQ((*a)["entries_by_date"][1]["entries"][0]["notes"], nullptr);
  // The distribution is computed from the clock times and not from the stated hours. 22:00 to
  // 01:00 is taken within one date, giving 1 - 22 = -21, and A gets 59 minutes plus one hour
  // although its entries state 2.0 and 1.0.
  EXPECT_DOUBLE_EQ((*a)["efficiency_metrics"]["workspace_distribution"]["B"].get<double>(), -21.0);
  EXPECT_DOUBLE_EQ((*a)["efficiency_metrics"]["workspace_distribution"]["A"].get<double>(), 59.0 / 60 + 1.0);
  EXPECT_EQ((*a)["message"], "📊 3 detaillierte Einträge über 2 Tage. 4.0h Gesamtstunden.");

  // No entries is a success, and the average session length is 0.0 instead of a division by zero.
  auto empty = build_detailed_gap_preview({});
  ASSERT_THAT(empty, IsOk());
  EXPECT_EQ(json::write(*empty),
            R"({"efficiency_metrics":{"avg_session_length":0.0,"context_switches":0,"total_shortfall_reduction":0.0,)"
            R"("workspace_distribution":{}},"entries_by_date":[],"message":"📊 0 detaillierte Einträge über 0 Tage. )"
            R"(0.0h Gesamtstunden.","preview_entries":0,"total_hours":0.0})");
}

TEST(DetailedPreview, TheFirstBadFieldOfTheFirstBadEntryDecides) {
  struct Case {
    std::vector<DetailedEntry> entries;
    std::string error;
  };
  // The first case has three bad fields and reports the date, so the date is checked before the
  // times. The last case has two good entries before two bad ones and reports the third. "9:00"
  // without padding is accepted, while seconds count as trailing input and "24:00" is not read as
  // midnight.
  const std::vector<Case> cases{
      {{detailed("A", "2024-02-30", "x", "y", 1)}, "Invalid date 2024-02-30: input is out of range"},
      {{detailed("A", "2024-03-05", "9:00", "10:00:00", 1)}, "Invalid end time 10:00:00: trailing input"},
      {{detailed("A", "2024-03-05", "9:00", "24:00", 1)}, "Invalid end time 24:00: input is out of range"},
      {{detailed("A", "2024-03-05", "9h00", "10:00", 1)}, "Invalid start time 9h00: input contains invalid characters"},
      {{detailed("A", "", "9:00", "10:00", 1)}, "Invalid date : premature end of input"},
      {{detailed("A", "2024-03-05", "9:00", "10:00", 1), detailed("A", "2024-03-05", "9:00", "10:00", 1),
        detailed("A", "bad", "9:00", "10:00", 1), detailed("A", "worse", "9:00", "10:00", 1)},
       "Invalid date bad: input contains invalid characters"},
  };
  for (const auto& c : cases) {
    auto a = build_detailed_gap_preview({"", c.entries, 0});
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().text(), c.error);
  }
}

TEST(DetailedPreview, CompareByDate) {
  EXPECT_LT(compare_json_by_date(Json{{"date", "2024-01-01"}}, Json{{"date", "2024-01-02"}}), 0);
  // A date that is not a string and a value that is not an object both count as having no date, so
  // they tie. The next line shows that a missing date sorts before a present one.
  EXPECT_EQ(compare_json_by_date(Json{{"date", 5}}, Json::array()), 0);
  EXPECT_GT(compare_json_by_date(Json{{"date", "2024"}}, Json{{"x", "2024"}}), 0);
  EXPECT_LT(compare_json_by_date(Json{{"date", "2024"}}, Json{{"date", "2024-"}}), 0);
  EXPECT_LT(compare_json_by_date(Json{{"date", "z"}}, Json{{"date", "\xc3\xa9"}}), 0);  // unsigned bytes
}

TEST(GapPreview, PlainOrSurplusByTheTotals) {
  struct Case {
    Json answer;
    double hours;
    bool surplus;
    std::string message;
  };
  // Surplus means strictly more hours than the summed shortfall, so 4.0 against 4.0 is not one.
  // Negative shortfalls are netted in: -3 + 2 + 1 = 0, and one planned hour already exceeds that.
  // The last case gives the shortfall as an integer 3, which leaves 4.0 - 3 = 1.0 surplus.
  const std::vector<Case> cases{
      {shortfalls({{"Pavix", "Programming", 10.0}}), 4.0, false, "🧠 3 Einträge über 1 Tage. 3.0h Shortfall-Reduktion."},
      {shortfalls({{"Pavix", "Programming", 4.0}}), 4.0, false, ""},
      {shortfalls({{"Halvo", "Programming", -3.0}, {"Pavix", "Programming", 2.0}, {"Trading", "Education", 1.0}}), 1.0,
       true, ""},
      {Json{{"shortfalls", Json::array({{{"workspace", "Pavix"}, {"aspect", "Programming"}, {"shortfall_until_today", 3}}})}},
       4.0, true, "🧠 4 Einträge über 1 Tage. 4.0h total (inkl. 1.0h Surplus)."},
  };
  for (const auto& c : cases) {
    auto a = preview_tracking_gaps(week_of({{"2025-03-03", c.hours}}), answering(c.answer));
    ASSERT_THAT(a, IsOk());
    EXPECT_EQ((*a)["has_surplus"], c.surplus) << c.answer.dump();
    EXPECT_EQ(a->contains("surplus_hours"), c.surplus);
    // An empty message in a case means the text is not checked there.
    if (!c.message.empty()) {
      EXPECT_EQ((*a)["message"], c.message);
    }
  }
  auto full = preview_tracking_gaps(week_of({{"2025-03-03", 4.0}}), answering(shortfalls({{"Pavix", "Programming", 10.0}})));
  ASSERT_THAT(full, IsOk());
  EXPECT_EQ((*full)["preview_entries"], 3);
  EXPECT_EQ((*full)["total_hours"], 4.0);
  EXPECT_EQ((*full)["capacity_analysis"]["analysis"]["Deficit"]["missing_hours"], 6.0);
  EXPECT_EQ((*full)["shortfall_progression"].size(), 2u);
  EXPECT_EQ((*full)["efficiency_metrics"]["context_switches"], 1);
  EXPECT_FALSE(full->contains("entries"));

  // The preview reads its source more than once. A failure on the second read must still fail the
  // whole preview, with the same prefix added to the error.
  int calls = 0;
  auto flaky = [&calls]() -> Result<json::Value> {
    if (++calls == 2) return fail("Fehler bei der Anfrage: down");
    return shortfalls({});
  };
  auto failed = preview_tracking_gaps(week_of({}), flaky);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "Failed to get shortfalls: Fehler bei der Anfrage: down");
}

TEST(SuggestionPreview, MergesSuggestionsByDay) {
  // The last three numbers are echoed in surplus_info and not recomputed: 2.25 is reported
  // although 5.0 - 1.0 would be 4.0.
  EnhancedGapsRequest r{"2025-03-03", {{"2025-03-03", 1.0}}, {}, 5.0, 1.0, 2.25};
  // The stated hours differ from the span on purpose of comparison: 2.0 stated against 1.5
  // spanned, and 0.5 against 50 minutes below. The day's total uses the stated hours, the overall
  // total the spans.
  r.surplus_suggestions.push_back({"2025-03-02", "Halvo", "Programming", "10:00", "11:30", 2.0, "n1", "t"});
  r.surplus_suggestions.push_back({"2025-3-3", "Pavix", "Exercise", "9:00", "09:50", 0.5, "n2", "t"});
  auto a = compute_tracking_gaps(r, answering(shortfalls({})));
  ASSERT_THAT(a, IsOk());
  EXPECT_EQ((*a)["preview_entries"], 3);
  ASSERT_EQ((*a)["entries_by_date"].size(), 2u);
  const auto& first = (*a)["entries_by_date"][0];
  EXPECT_EQ(first["date"], "2025-03-02");
  EXPECT_EQ(first["total_hours"], 2.0);
  EXPECT_EQ(first["entries"][0]["is_suggestion"], true);
  const auto& second = (*a)["entries_by_date"][1];
  EXPECT_EQ(second["entries"].size(), 2u);
  // A planned entry lacks the key altogether, so readers must test for its presence and not only
  // for false.
  EXPECT_FALSE(second["entries"][0].contains("is_suggestion"));
  EXPECT_EQ(second["entries"][1]["start_time"], "9:00");  // the suggestion's own text
  EXPECT_FALSE(second.contains("entries_count"));
  // 1.0 planned + 1.5 + 50/60 spanned
  EXPECT_DOUBLE_EQ((*a)["total_hours"].get<double>(), 1.0 + 1.5 + 50.0 / 60);
  EXPECT_EQ((*a)["surplus_info"], Json::parse(R"({"surplus_hours":2.25,"suggestions_count":2,"total_input_hours":5.0,"total_shortfall":1.0})"));
  // 2.25 lies exactly between two one-decimal values and is printed as 2.2, rounding to the even
  // digit.
  EXPECT_EQ((*a)["message"], "🧠 3 Einträge über 2 Tage (inkl. 2 Vorschläge für 2.2h Überschuss).");

  r.surplus_suggestions.push_back({"2025-03-04", "Halvo", "Programming", "09:00:00", "x", 1.0, "", "t"});
  auto bad = compute_tracking_gaps(r, answering(shortfalls({})));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "Invalid start time 09:00:00: trailing input");
  // The request still holds the suggestion with the bad start time, yet the missing shortfalls are
  // what is reported, so the source's answer is checked before the suggestions.
  auto source_error = compute_tracking_gaps(r, answering(Json{{"no", 1}}));
  ASSERT_FALSE(source_error);
  EXPECT_EQ(source_error.error().text(), "Keine Shortfalls gefunden");
}

TEST(ShortfallImpact, LaysSessionsAgainstTheShortfalls) {
  struct Case {
    Json answer;
    std::vector<GapEntry> sessions;
    double reduction, remaining;
    std::string message;
  };
  // Time beyond a pair's shortfall, or for a pair without one, counts as surplus. In the third
  // case 1.5h against 0.5 leaves 1.0 over, and the unrelated hour makes it 2.0. In the fourth, 5
  // of 8 hours is 62.5% and prints as 62. A shortfall of 0.01 is too small to count as open.
  const std::vector<Case> cases{
      {shortfalls({{"Pavix", "Programming", 10.0}}),
       {session("Pavix", "Programming", 840, 90), session("Pavix", "Programming", 945, 90)}, 3.0, 7.0,
       "📊 3.0h shortfall reduction, 7.0h will remain. 30% of total shortfalls covered."},
      {shortfalls({{"Trading", "Education", 2.0}}), {session("Trading", "Education", 840, 120)}, 2.0, 0.0,
       "🎉 All shortfalls will be completely eliminated! 2.0h total reduction."},
      {shortfalls({{"Trading", "Education", 0.5}}),
       {session("Trading", "Education", 840, 90), session("Halvo", "Programming", 945, 60)}, 0.5, 0.0,
       "🎉 All shortfalls eliminated! 0.5h reduction + 2.0h surplus distribution = 2.5h total used."},
      {shortfalls({{"A", "x", 8.0}}), {session("A", "x", 840, 300), session("B", "x", 1200, 60)}, 5.0, 3.0,
       "📊 5.0h shortfall reduction, 3.0h will remain. 1.0h surplus distributed. 62% of total shortfalls covered."},
      {shortfalls({{"A", "x", 0.01}}), {}, 0.0, 0.0,
       "🎉 All shortfalls will be completely eliminated! 0.0h total reduction."},
  };
  for (const auto& c : cases) {
    auto open = open_shortfalls_of(c.answer);
    ASSERT_TRUE(open);
    const Json a = shortfall_impact_answer(c.answer, *open, c.sessions);
    EXPECT_EQ(a["total_reduction"], c.reduction) << c.message;
    EXPECT_EQ(a["total_remaining"], c.remaining);
    EXPECT_EQ(a["message"], c.message);
  }
  // The repeated pair gives one row: its current value is the first 2.0, its remaining value the
  // later 3.0, hence a reduction of -1.0. The total of 8.5 is 4.5 + 3.0 + 1.0, and the rows come
  // largest first.
  const Json answer = shortfalls({{"A", "x", 2.0}, {"B", "x", 4.5}, {"C", "x", 1.0}, {"A", "x", 3.0}});
  const Json a = shortfall_impact_answer(answer, *open_shortfalls_of(answer), {session("C", "x", 840, 60)});
  EXPECT_EQ(json::write(a["remaining_shortfalls"]),
            R"([{"aspect":"x","current_shortfall":4.5,"reduction":0.0,"remaining_shortfall":4.5,"workspace":"B"},)"
            R"({"aspect":"x","current_shortfall":2.0,"reduction":-1.0,"remaining_shortfall":3.0,"workspace":"A"},)"
            R"({"aspect":"x","current_shortfall":1.0,"reduction":1.0,"remaining_shortfall":0.0,"workspace":"C"}])");
  EXPECT_EQ(a["current_total_shortfall"], 8.5);
}

TEST(ShortfallImpact, WholeComputation) {
  auto empty = compute_shortfall_impact(week_of({}), answering(shortfalls({{"A", "x", 0.01}})));
  ASSERT_THAT(empty, IsOk());
  // The text comparison matters here: -0.0 and 0.0 are equal as numbers and differ only when
  // written.
  EXPECT_EQ(json::write(*empty),
            R"({"current_total_shortfall":-0.0,"message":"🎉 All shortfalls will be completely eliminated! 0.0h total )"
            R"(reduction.","remaining_shortfalls":[],"total_reduction":0.0,"total_remaining":0.0})");

  auto planned = compute_shortfall_impact(week_of({{"2025-03-03", 4.0}}), answering(shortfalls({{"Pavix", "Programming", 10.0}})));
  ASSERT_THAT(planned, IsOk());
  EXPECT_EQ((*planned)["total_reduction"], 3.0);
  // Of the 4.0 planned hours 3.0 reduce the shortfall and 1.0 is surplus, even though 10.0 hours
  // were open.
  EXPECT_EQ((*planned)["message"],
            "📊 3.0h shortfall reduction, 7.0h will remain. 1.0h surplus distributed. 30% of total shortfalls covered.");

  // More hours than shortfall: the surplus variant's sessions.
  auto surplus = compute_shortfall_impact(week_of({{"2025-03-03", 4.0}}), answering(shortfalls({{"Trading", "Education", 1.0}})));
  ASSERT_THAT(surplus, IsOk());
  EXPECT_EQ((*surplus)["message"],
            "🎉 All shortfalls eliminated! 1.0h reduction + 3.0h surplus distribution = 4.0h total used.");

  struct Case {
    ShortfallSource source;
    std::string error;
  };
  int calls = 0;
  // The same defect gives different errors depending on the read: an answer without a usable list
  // fails the first read as an invalid format, but the second as no shortfalls found. The counter
  // is never reset, so that case works for a single computation.
  const std::vector<Case> cases{
      {[]() -> Result<json::Value> { return fail("Fehlerhafte Antwort von Supabase: 500 Internal Server Error"); },
       "Failed to get shortfalls: Fehlerhafte Antwort von Supabase: 500 Internal Server Error"},
      {answering(Json{{"shortfalls", Json::object()}}), "Invalid shortfalls format"},
      {answering(Json::object()), "Invalid shortfalls format"},
      {[&calls]() -> Result<json::Value> { return ++calls == 1 ? shortfalls({}) : Json::object(); },
       "Keine Shortfalls gefunden"},
  };
  for (const auto& c : cases) {
    auto r = compute_shortfall_impact(week_of({}), c.source);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
  }
}

}  // namespace
}  // namespace halvo::gaps
