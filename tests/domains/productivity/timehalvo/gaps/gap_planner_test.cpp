// The gap planner's rules, the planner, its surplus variant and the capacity
// analysis over fixed shortfall answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domains/productivity/timehalvo/gaps/capacity.h"
#include "domains/productivity/timehalvo/gaps/gap_planner.h"
#include "domains/productivity/timehalvo/gaps/gap_rules.h"
#include "support/time/calendar.h"
#include "testkit/result_matchers.h"

namespace halvo::gaps {
namespace {

using namespace std::chrono;
using Json = json::Value;
using ::testing::HasSubstr;

// One row of a fixed shortfall answer. answer_of turns rows into the JSON a source returns, while
// open_of puts them straight into an OpenShortfalls.
struct Short {
  std::string workspace;
  std::string aspect;
  double hours;
};

// Builds the answer with the fields the planner reads: a "shortfalls" array whose rows carry their
// hours under "shortfall_until_today". worked_today stays at 0.0 in each test that goes through
// here.
Json answer_of(const std::vector<Short>& rows) {
  Json list = Json::array();
  for (const auto& r : rows) {
    list.push_back({{"workspace", r.workspace}, {"aspect", r.aspect}, {"shortfall_until_today", r.hours}});
  }
  return Json{{"shortfalls", list}, {"worked_today", 0.0}};
}

// The lambda captures the rows by value. Callers pass braced temporaries that are gone once this
// function's caller moves on, so a reference would dangle when the planner calls the source.
ShortfallSource source_of(const std::vector<Short>& rows) {
  return [rows]() -> Result<json::Value> { return answer_of(rows); };
}

// Skips the JSON reader, and with it the filter in open_shortfalls_of. That lets the rule tests
// hand over a value such as 0.01, which that reader would drop.
OpenShortfalls open_of(const std::vector<Short>& rows) {
  OpenShortfalls open;
  for (const auto& r : rows) open.set({r.workspace, r.aspect}, r.hours);
  return open;
}

// The start date is fixed at 2025-03-03 even where the planned day differs. The Saturday test asks
// for 2025-03-08 and gets that day's window, so the date in each DayHoursInput decides.
FillGapsRequest days(std::vector<DayHoursInput> d) { return {"2025-03-03", std::move(d)}; }

std::string line(const GapEntry& e) {
  return hm(e.start) + "-" + hm(e.end) + " " + e.workspace + "/" + e.aspect + " " + e.notes.value_or("<none>");
}

std::vector<std::string> lines(const GapPlan& plan) {
  std::vector<std::string> out;
  for (const auto& e : plan.entries) out.push_back(line(e));
  return out;
}

TEST(GapRules, ScoresFollowTheShortfallSizeAndTheDay) {
  const GapPlanner planner;
  const auto window = day_window(2025y / March / 3, 4.0);  // a Monday
  DayTally tally;
  tally.remaining = 4.0;
  // The result is not sorted by score: Programming stays first with 2.3636 although Research
  // scores 10.048. Ranking is left to pick_gap_target.
  auto scored = score_gap_candidates(planner, open_of({{"Pavix", "Programming", 3.0}, {"Pavix", "Research", 0.4}}),
                                     tally, window);
  ASSERT_EQ(scored.size(), 2u);
  // The formula is spelled out with its factors so that a change to one of them is easy to locate:
  // 3.0 × 0.1 × 1.2 × 1.01 = 0.3636 on top of a base of 2.0.
  EXPECT_DOUBLE_EQ(scored[0].score, 2.0 + 3.0 * 0.1 * 1.2 * 1.01);
  EXPECT_NEAR(scored[0].score, 2.3636, 1e-12);
  // 10.048 is 10 + 0.4 × 0.1 × 1.2. The small shortfall gets a far larger base than the 3.0 h one,
  // so nearly finished pairs are closed first.
  EXPECT_NEAR(scored[1].score, 10.048, 1e-12);
  EXPECT_EQ(pick_gap_target(planner, open_of({{"Pavix", "Programming", 3.0}, {"Pavix", "Research", 0.4}}), tally,
                            window),
            (Pair{"Pavix", "Research"}));
}

TEST(GapRules, PairCapsAndWorkspaceLimitsDecideWhoMayBeChosen) {
  const GapPlanner planner;
  // pair_today and ws_today are hours already planned that day. They are set separately so that a
  // pair can be untouched while its workspace is almost full. day_hours matters because the
  // workspace limit grows with 0.8 × day_hours once that exceeds the workspace's own limit.
  struct Case {
    std::string workspace, aspect;
    double pair_today, ws_today, day_hours;
    time::Date date;
    bool candidate;
  };
  const time::Date monday = 2025y / March / 3, saturday = 2025y / March / 8;
  // The values sit just either side of a limit: 0.05 h left is too little, 0.15 h is enough. With
  // the general pair cap of 2.0, 1.95 is refused. Exercise is capped at 1.0, so 0.85 passes and
  // 0.9 does not. The aspect name is compared with case, so "exercise" at 1.85 falls under the
  // general cap.
  const std::vector<Case> cases{
      {"Pavix", "Programming", 1.95, 1.95, 4.0, monday, false},  // 0.05 left of the pair cap
      {"Pavix", "Programming", 1.5, 1.5, 4.0, monday, true},
      {"Pavix", "Exercise", 0.85, 0.85, 4.0, monday, true},
      {"Pavix", "Exercise", 0.9, 0.9, 4.0, monday, false},
      {"Pavix", "exercise", 1.85, 1.85, 4.0, monday, true},      // not the capped aspect
      {"Trading", "Education", 0.0, 4.75, 4.0, saturday, false},  // 6.0 × 0.8 = 4.8 on a weekend
      {"Trading", "Education", 0.0, 4.65, 4.0, saturday, true},
      {"Trading", "Education", 0.0, 4.75, 7.0, saturday, true},   // 0.8 × 7.0 = 5.6 is larger
      {"Pavix", "Programming", 0.0, 11.85, 4.0, saturday, true},  // 8.0 × 1.5 = 12.0
      {"Nowhere", "Programming", 0.0, 11.85, 4.0, monday, true},  // no profile: 12.0
      {"Nowhere", "Programming", 0.0, 11.95, 4.0, monday, false},
      {"Nowhere", "Programming", 0.0, 11.95, 16.0, monday, true},  // 0.8 × 16 = 12.8
  };
  for (const auto& c : cases) {
    DayTally tally;
    tally.by_pair[{c.workspace, c.aspect}] = c.pair_today;
    tally.by_workspace[c.workspace] = c.ws_today;
    tally.remaining = 1.0;
    // The shortfall of 20.0 h is far above the caps and limits in the table, so a refusal comes
    // from the tally and not from a shortfall that is too small.
    const auto scored = score_gap_candidates(planner, open_of({{c.workspace, c.aspect, 20.0}}), tally,
                                             day_window(c.date, c.day_hours));
    EXPECT_EQ(scored.size() == 1, c.candidate) << c.workspace << "/" << c.aspect << " " << c.ws_today;
  }
  DayTally none;
  // With no candidate left the picker still returns a pair, the fallback Halvo/Programming. A
  // shortfall of 0.01 h leads there just as an empty list does.
  EXPECT_EQ(pick_gap_target(planner, open_of({{"Pavix", "Programming", 0.01}}), none, day_window(monday, 4)),
            (Pair{"Halvo", "Programming"}));
  EXPECT_EQ(pick_gap_target(planner, {}, none, day_window(monday, 4)), (Pair{"Halvo", "Programming"}));
}

// Pins the length rule at its edges. The result may exceed both inputs: 0.15 h remaining still
// gives the minimum of 0.25, and a shortfall of 0.7 gives a full 1.0.
TEST(GapRules, SessionLengths) {
  struct Case {
    double remaining, s;
    int session;
    double expected;
  };
  // From the seventh session on the long length drops from 1.5 to 1.2, while the sixth still gets
  // 1.5. With 0.3 h remaining the seventh session is 0.3, so the shorter late length is a ceiling
  // and not a factor on the remaining time.
  const std::vector<Case> cases{
      {4.0, 10.0, 1, 1.5}, {4.0, 10.0, 6, 1.5}, {4.0, 10.0, 7, 1.2}, {1.0, -1, 1, 1.0}, {3.0, 0.7, 1, 1.0},
      {3.0, 0.3, 1, 0.25}, {0.15, 3.0, 1, 0.25}, {0.3, 3.0, 7, 0.3},  {1.5, 8.5, 2, 1.0},
  };
  for (const auto& c : cases) {
    // A negative s stands for a pair with no shortfall entry at all, which is a different case
    // from an entry of zero.
    const auto open = c.s < 0 ? OpenShortfalls{} : open_of({{"W", "A", c.s}});
    EXPECT_DOUBLE_EQ(choose_session_length({"W", "A"}, c.remaining, c.session, open), c.expected)
        << c.remaining << " " << c.s << " " << c.session;
  }
}

// 0.25 and 0.75 are exact in binary, so they are true ties at one decimal and round to the even
// digit: 0.2 and 0.8. Known aspects are translated in the note, and an unknown one such as
// Gardening is kept as it is.
TEST(GapRules, BackfillNotes) {
  EXPECT_EQ(format_backfill_note({"Pavix", "Programming"}, 0.25), "🤖 Backfill: 0.2h Entwicklung (Pavix)");
  EXPECT_EQ(format_backfill_note({"Pavix", "Programming"}, 0.75), "🤖 Backfill: 0.8h Entwicklung (Pavix)");
  EXPECT_EQ(format_backfill_note({"Halvo", "Exercise"}, 1.0), "🤖 Backfill: 1.0h Training (Halvo)");
  EXPECT_EQ(format_backfill_note({"X", "Gardening"}, 1.5), "🤖 Backfill: 1.5h Gardening (X)");
}

// Comparing with NaN is false in both directions, so a plain "greater than" would make NaN
// equivalent to all numbers and break the strict weak ordering the standard sorts require. The
// rule checked here places NaN after the numbers.
TEST(GapRules, SortingWithScoresThatDoNotCompareIsATotalOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> v;
  for (int i = 0; i < 200; ++i) v.push_back(i % 3 == 0 ? nan : static_cast<double>(i % 17));
  stable_sort_descending(v, [](double x) { return x; });
  // Index where the numbers end. The part before it must be descending, and the part from it on
  // must hold nothing but NaN, which also catches a number stranded among them.
  std::size_t first_nan = 0;
  while (first_nan < v.size() && !std::isnan(v[first_nan])) ++first_nan;
  EXPECT_TRUE(std::is_sorted(v.begin(), v.begin() + static_cast<long>(first_nan), std::greater<>()));
  for (std::size_t i = first_nan; i < v.size(); ++i) EXPECT_TRUE(std::isnan(v[i]));
}

TEST(GapPlanner, WorkedWeekdayExample) {
  // The cap of 2.0 h per pair is tested before a session is chosen, not against its length.
  // Pavix/Programming stands at 1.5 h when the second session is picked, so it gets another 1.5
  // and reaches 3.0. Then it is no longer a candidate, and the last hour goes to the fallback pair
  // although 7 h of shortfall remain.
  auto plan = distribute_gap_hours({}, days({{"2025-03-03", 4.0}}), source_of({{"Pavix", "Programming", 10.0}}));
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(lines(*plan), (std::vector<std::string>{
                              "14:00-15:30 Pavix/Programming 🤖 Backfill: 1.5h Entwicklung (Pavix)",
                              "15:45-17:15 Pavix/Programming 🤖 Backfill: 1.5h Entwicklung (Pavix)",
                              "17:30-18:30 Halvo/Programming 🤖 Backfill: 1.0h Entwicklung (Halvo)",
                          }));
  const auto& m = plan->efficiency_metrics;
  EXPECT_EQ(m.context_switches, 1u);
  EXPECT_EQ(m.workspace_distribution, (std::map<std::string, double>{{"Halvo", 1.0}, {"Pavix", 3.0}}));
  EXPECT_DOUBLE_EQ(m.avg_session_length, 4.0 / 3);
  // Only the 3.0 h for Pavix count here. The hour on Halvo/Programming has no shortfall to reduce.
  EXPECT_DOUBLE_EQ(m.total_shortfall_reduction, 3.0);
  // The progression holds a "start" record followed by one record per planned day, so one day
  // gives two elements.
  ASSERT_EQ(plan->shortfall_progression.size(), 2u);
  EXPECT_EQ(plan->shortfall_progression[0],
            Json::parse(R"({"date":"start","total_shortfall":10.0,"shortfalls":[{"workspace":"Pavix","aspect":"Programming","hours":10.0}]})"));
  EXPECT_EQ(plan->shortfall_progression[1],
            Json::parse(R"({"date":"2025-03-03","total_shortfall":7.0,"shortfall_reduction":3.0,"day_hours":4.0,"entries_count":3})"));
  ASSERT_EQ(plan->entries_by_date.size(), 1u);
  EXPECT_EQ(plan->entries_by_date[0]["total_hours"], 4.0);
  EXPECT_EQ(plan->entries_by_date[0]["entries_count"], 3);
  // The second half of the literal uses the delimiter j because the note ends in (Halvo) followed
  // by a quote, and that sequence would close a plain raw string early.
  EXPECT_EQ(plan->entries_by_date[0]["entries"][2],
            Json::parse(R"({"workspace":"Halvo","aspect":"Programming","start_time":"17:30","end_time":"18:30",)"
                        R"j("duration_hours":1.0,"notes":"🤖 Backfill: 1.0h Entwicklung (Halvo)"})j"));
  EXPECT_EQ(plan->total_entries, 3u);
  EXPECT_DOUBLE_EQ(plan->total_input_hours, 4.0);
}

TEST(GapPlanner, DaysAndLimits) {
  const auto pavix = source_of({{"Pavix", "Programming", 10.0}});
  {  // Saturday starts at 09:00
    auto plan = distribute_gap_hours({}, days({{"2025-03-08", 4.0}}), pavix);
    ASSERT_THAT(plan, IsOk());
    EXPECT_EQ(hm(plan->entries.at(0).start), "09:00");
  }
  {  // 0.1 h: no session, still a day record
    auto plan = distribute_gap_hours({}, days({{"2025-03-03", 0.1}}), pavix);
    ASSERT_THAT(plan, IsOk());
    EXPECT_TRUE(plan->entries.empty());
    // Index 1 is the day's record, after the "start" record. It has to exist even though no
    // session was planned.
    EXPECT_EQ(plan->shortfall_progression.at(1)["entries_count"], 0);
  }
  {  // no shortfalls: the fallback pair, an empty start list written with -0.0
    auto plan = distribute_gap_hours({}, days({{"2025-03-03", 3.0}}), source_of({}));
    ASSERT_THAT(plan, IsOk());
    for (const auto& e : plan->entries) EXPECT_EQ(e.workspace + "/" + e.aspect, "Halvo/Programming");
    // Compared as text because -0.0 equals 0.0 as a number, so only the written form shows the
    // sign.
    EXPECT_EQ(json::write(plan->shortfall_progression[0]), R"({"date":"start","shortfalls":[],"total_shortfall":-0.0})");
  }
  {  // a long day: at most 12 sessions, none starting at or after 22:00; pauses 10/15 then 7
    // 30 h cannot fit into the day, so the session count or the latest start ends the planning and
    // not the hours.
    auto plan = distribute_gap_hours({}, days({{"2025-03-03", 30.0}}), source_of({}));
    ASSERT_THAT(plan, IsOk());
    ASSERT_LE(plan->entries.size(), 12u);
    for (std::size_t i = 0; i < plan->entries.size(); ++i) {
      const auto& e = plan->entries[i];
      // Comparing strings works because hm pads to two digits, as in "09:00", so text order is
      // time order.
      EXPECT_LT(hm(e.start), "22:00");
      // Index 6 is the seventh session, where the shorter late length begins.
      if (i >= 6) {
        EXPECT_LT(entry_hours(e), 1.5);
      }
      if (i + 1 < plan->entries.size()) {
        // Only hours and minutes are subtracted, so the two times must fall on the same date.
        // Starts before 22:00 and these session lengths keep them there.
        const long long gap = (plan->entries[i + 1].start.time.hour - e.end.time.hour) * 60LL +
                              plan->entries[i + 1].start.time.minute - e.end.time.minute;
        // The pause after session i is 7 minutes, plus 3 for the first six sessions, plus 5 if the
        // session lasted 1.5 h or more. An early long session is therefore followed by 15 minutes,
        // an early short one by 10 and a late one by 7.
        EXPECT_EQ(gap, 7 + (i < 6 ? 3 : 0) + (entry_hours(e) >= 1.5 ? 5 : 0)) << i;
      }
    }
  }
  {  // the same date twice: planned twice from its window start, one date group
    auto plan = distribute_gap_hours({}, days({{"2025-03-03", 1.0}, {"2025-03-03", 1.0}}), source_of({}));
    ASSERT_THAT(plan, IsOk());
    ASSERT_EQ(plan->entries.size(), 2u);
    EXPECT_EQ(hm(plan->entries[1].start), "14:00");
    EXPECT_EQ(plan->entries_by_date.size(), 1u);
    EXPECT_EQ(plan->entries_by_date[0]["entries_count"], 2);
  }
  {  // empty request
    auto plan = distribute_gap_hours({}, days({}), source_of({}));
    ASSERT_THAT(plan, IsOk());
    // signbit is needed because an equality check would accept 0.0 as well as -0.0.
    EXPECT_TRUE(std::signbit(plan->total_input_hours));
    // With no entries the average is set to 0.0 and does not become the NaN of 0 / 0.
    EXPECT_EQ(plan->efficiency_metrics.avg_session_length, 0.0);
  }
}

TEST(GapPlanner, Failures) {
  struct Case {
    ShortfallSource source;
    FillGapsRequest request;
    std::string error;
  };
  // The first two cases have no days, so the error can only come from the source or its answer. An
  // error from the source comes through unchanged, and "shortfalls" has to be an array. In the
  // third case two good days precede the bad one, and the whole plan still fails.
  const std::vector<Case> cases{
      {[]() -> Result<json::Value> { return fail("Fehler bei der Anfrage: down"); }, days({}),
       "Fehler bei der Anfrage: down"},
      {[]() -> Result<json::Value> { return Json{{"shortfalls", Json::object()}}; }, days({}),
       "Keine Shortfalls gefunden"},
      {source_of({}), days({{"2025-03-03", 1}, {"2025-03-04", 1}, {"2025-13-01", 1}}),
       "Ungültiges Datum 2025-13-01: input is out of range"},
      {source_of({}), days({{"", 1}}), "Ungültiges Datum : premature end of input"},
      {source_of({}), days({{"2025-03-03x", 1}}), "Ungültiges Datum 2025-03-03x: trailing input"},
      {source_of({}), days({{"2025/03/03", 1}}), "Ungültiges Datum 2025/03/03: input contains invalid characters"},
  };
  for (const auto& c : cases) {
    auto plan = distribute_gap_hours({}, c.request, c.source);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().text(), c.error);
  }
}

TEST(GapPlanner, OpenShortfallsTakeNumbersAboveOneHundredthAndTheLaterDuplicate) {
  // The limit is strict: 0.01 is dropped and 0.011 is kept. Hours given as the string "3" are
  // ignored. A workspace that is not a string is filed under the empty name, and the second B row
  // replaces 0.011 with 2, which leaves two pairs.
  Json answer = Json::parse(R"({"shortfalls":[
      {"workspace":"A","aspect":"x","shortfall_until_today":0.01},
      {"workspace":"B","aspect":"x","shortfall_until_today":0.011},
      {"workspace":"C","aspect":"x","shortfall_until_today":"3"},
      {"workspace":7,"aspect":"x","shortfall_until_today":3},
      {"workspace":"B","aspect":"x","shortfall_until_today":2}]})");
  auto open = open_shortfalls_of(answer);
  ASSERT_TRUE(open);
  ASSERT_EQ(open->size(), 2u);
  EXPECT_EQ(*open->find({"B", "x"}), 2.0);
  EXPECT_EQ(*open->find({"", "x"}), 3.0);
}

// Each surplus session takes half of the hours left, but at least 0.5: 4.0 gives 2.0, the
// remaining 2.0 gives 1.0, and then come 0.5 and 0.5. The second day starts the rotation again at
// Halvo.
TEST(GapPlannerSurplus, WorkedMondayExample) {
  auto plan = distribute_gap_hours_with_surplus({}, days({{"2025-03-03", 4.0}, {"2025-03-04", 1.0}}), source_of({}));
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(lines(*plan), (std::vector<std::string>{
                              "14:00-16:00 Halvo/Programming Surplus: 2.0h Programming",
                              "16:15-17:15 Pavix/Personal development Surplus: 1.0h Personal development",
                              "17:25-17:55 Trading/Education Surplus: 0.5h Education",
                              "18:05-18:35 Orvanto/Product Development Surplus: 0.5h Product Development",
                              "14:00-14:30 Halvo/Programming Surplus: 0.5h Programming",
                              "14:40-15:10 Pavix/Personal development Surplus: 0.5h Personal development",
                          }));
  // Changes are counted within a day: three on Monday and one on Tuesday. The step from Orvanto to
  // Halvo between the two days would make five and is not counted.
  EXPECT_EQ(plan->efficiency_metrics.context_switches, 4u);
  EXPECT_EQ(plan->efficiency_metrics.total_shortfall_reduction, 0.0);
}

// After the backfill hour 2.0 h are left, which the rotation splits into 1.0, 0.5 and 0.5. It
// starts at Halvo and reaches Trading/Education again in its normal turn. Backfill notes carry the
// translated aspect, surplus notes the raw one.
TEST(GapPlannerSurplus, ShortfallsFirstThenTheRotation) {
  auto plan = distribute_gap_hours_with_surplus({}, days({{"2025-03-03", 3.0}}),
                                                source_of({{"Trading", "Education", 1.0}}));
  ASSERT_THAT(plan, IsOk());
  EXPECT_EQ(lines(*plan), (std::vector<std::string>{
                              "14:00-15:00 Trading/Education 🤖 Backfill: 1.0h Lernen (Trading)",
                              "15:10-16:10 Halvo/Programming Surplus: 1.0h Programming",
                              "16:20-16:50 Pavix/Personal development Surplus: 0.5h Personal development",
                              "17:00-17:30 Trading/Education Surplus: 0.5h Education",
                          }));
  // The surplus half hour on Trading/Education does not count, since its shortfall was already
  // closed.
  EXPECT_DOUBLE_EQ(plan->efficiency_metrics.total_shortfall_reduction, 1.0);
}

TEST(GapPlannerSurplus, TheRotationKeepsToTheDayLimits) {
  {  // 0.3 h left still gets a session of 0.5 h
    auto plan = distribute_gap_hours_with_surplus({}, days({{"2025-03-03", 0.3}}), source_of({}));
    ASSERT_THAT(plan, IsOk());
    EXPECT_EQ(lines(*plan), (std::vector<std::string>{"14:00-14:30 Halvo/Programming Surplus: 0.5h Programming"}));
  }
  {  // twelve shortfall sessions use up the day's count: no surplus session follows
    std::vector<Short> open;
    // Twelve separate workspaces keep the pair and workspace limits out of play. The sessions use
    // only 3 of the 20 h, and twelve quarter hours with pauses of about ten minutes end well
    // before 22:00, so the session count alone stops the day.
    for (int i = 0; i < 12; ++i) open.push_back({"W" + std::to_string(i), "A", 0.25});
    auto plan = distribute_gap_hours_with_surplus({}, days({{"2025-03-03", 20.0}}), source_of(open));
    ASSERT_THAT(plan, IsOk());
    ASSERT_EQ(plan->entries.size(), 12u);
    // rfind with position 0 looks only at the start of the note, so this is a prefix check.
    for (const auto& e : plan->entries) EXPECT_EQ(e.notes->rfind("🤖 Backfill: ", 0), 0u);
    EXPECT_DOUBLE_EQ(plan->efficiency_metrics.total_shortfall_reduction, 3.0);
  }
}

TEST(GapPlannerSurplus, ASessionWhoseEndAndPauseReachMidnightEndsTheDay) {
  // A window that lets sessions start up to midnight: the 21:50 session ends at 23:50 and
  // its pause reaches 00:00, so the day ends instead of starting again at 00:00.
  DayWindow w = day_window(2025y / March / 3, 10.0);
  w.start_minute = 21 * 60 + 50;
  w.end_minute = 24 * 60;
  OpenShortfalls open;
  const DayPlan day = plan_gap_day_with_surplus({}, w, open);
  ASSERT_EQ(day.entries.size(), 1u);
  EXPECT_EQ(line(day.entries[0]), "21:50-23:50 Halvo/Programming Surplus: 2.0h Programming");
  // The session itself must not run into the next date; only the pause after it does.
  EXPECT_EQ(day.entries[0].end.date, (2025y / March / 3));
}

TEST(Capacity, WorkedExamples) {
  {
    auto r = analyse_gap_capacity({}, days({{"2025-03-03", 15.0}}),
                                  source_of({{"Trading", "Education", 2.0}, {"Orvanto", "Product Development", 7.0}}));
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(r->total_shortfalls, 9.0);
    EXPECT_EQ(r->total_input_hours, 15.0);
    ASSERT_EQ(r->shortfall_breakdown.size(), 2u);
    // The breakdown is sorted by score, highest first, so Orvanto moves ahead of Trading although
    // the source lists it second. The scores are hours times a factor per workspace: 7.0 × 1.3 =
    // 9.1 and 2.0 × 1.1 = 2.2.
    EXPECT_EQ(r->shortfall_breakdown[0].workspace, "Orvanto");
    EXPECT_NEAR(r->shortfall_breakdown[0].priority_score, 9.1, 1e-12);
    EXPECT_NEAR(r->shortfall_breakdown[1].priority_score, 2.2, 1e-12);
    // 15 − 9 leaves 6 extra hours. Trading/Education takes 1.0 of them, and the remaining 5.0 are
    // split 60 to 40 between Halvo (3.0) and Pavix (2.0).
    EXPECT_EQ(json::write(write_capacity_analysis(r->analysis)),
              R"({"Surplus":{"extra_hours":6.0,"suggestions":[)"
              R"({"aspect":"Education","current_shortfall":2.0,"suggested_hours":1.0,"workspace":"Trading"},)"
              R"({"aspect":"Programming","current_shortfall":0.0,"suggested_hours":3.0,"workspace":"Halvo"},)"
              R"({"aspect":"Personal development","current_shortfall":0.0,"suggested_hours":2.0,"workspace":"Pavix"}]}})");
  }
  struct Case {
    double input;
    std::vector<Short> open;
    std::string analysis;
  };
  // A difference of 0.5 h either way still counts as balanced, while 1.0 h does not. Without
  // shortfalls the 10 extra hours split into 6 and 4. In the last row A takes all 1.5 extra hours,
  // so neither B nor the 60 to 40 split gets a share.
  const std::vector<Case> cases{
      {10.0, {}, R"({"Surplus":{"extra_hours":10.0,"suggestions":[{"aspect":"Programming","current_shortfall":0.0,"suggested_hours":6.0,"workspace":"Halvo"},{"aspect":"Personal development","current_shortfall":0.0,"suggested_hours":4.0,"workspace":"Pavix"}]}})"},
      {3.0, {{"Halvo", "Programming", 2.0}}, R"({"Surplus":{"extra_hours":1.0,"suggestions":[]}})"},
      {1.0, {{"Halvo", "Programming", 2.0}}, R"({"Deficit":{"missing_hours":1.0}})"},
      {2.5, {{"Halvo", "Programming", 2.0}}, R"("Balanced")"},
      {1.5, {{"Halvo", "Programming", 2.0}}, R"("Balanced")"},
      {7.5, {{"A", "x", 3.0}, {"B", "x", 3.0}}, R"({"Surplus":{"extra_hours":1.5,"suggestions":[{"aspect":"x","current_shortfall":3.0,"suggested_hours":1.5,"workspace":"A"}]}})"},
  };
  for (const auto& c : cases) {
    auto r = analyse_gap_capacity({}, days({{"2025-03-03", c.input}}), source_of(c.open));
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(json::write(write_capacity_analysis(r->analysis)), c.analysis) << c.input;
  }
  auto empty = analyse_gap_capacity({}, days({}), source_of({}));
  // Both sums run over nothing and are written as -0.0. Their difference is zero, so the result is
  // "Balanced".
  ASSERT_THAT(empty, IsOk());
  EXPECT_EQ(json::write(write_capacity_report(*empty)),
            R"({"analysis":"Balanced","shortfall_breakdown":[],"total_input_hours":-0.0,"total_shortfalls":-0.0})");
  // Equal hours leave only the workspace factor to decide the order: 1.0 for Real Estate and 0.9
  // for New.
  auto estate = analyse_gap_capacity({}, days({}), source_of({{"Real Estate", "Acquisition", 2.0}, {"New", "x", 2.0}}));
  ASSERT_THAT(estate, IsOk());
  EXPECT_EQ(estate->shortfall_breakdown[0].priority_score, 2.0);
  EXPECT_NEAR(estate->shortfall_breakdown[1].priority_score, 1.8, 1e-12);
}

TEST(GapRecords, Readers) {
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  // A request may be an object or an array of exactly two elements in field order. Unknown keys
  // are skipped, so startDate is reported as a missing start_date. Hours must be a JSON number; a
  // numeric string is refused.
  const std::vector<Case> cases{
      {R"({"startDate":"2025-03-03","dailyHours":[]})", "missing field `start_date`"},
      {R"({"start_date":"2025-03-03","daily_hours":[],"comment":{"x":[1]}})", ""},
      {R"(["2025-03-03",[["2025-03-03",5]]])", ""},
      {R"(["2025-03-03"])", "invalid length 1, expected struct FillGapsRequest with 2 elements"},
      {R"(["2025-03-03",[],1])", "fewer elements in array"},
      {R"({"start_date":"x","daily_hours":[{"date":"x","hours":"5"}]})", "invalid type: string \"5\", expected f64"},
      {R"(7)", "invalid type: integer `7`, expected struct FillGapsRequest"},
  };
  for (const auto& c : cases) {
    auto r = json::from_value<FillGapsRequest>(Json::parse(c.text));
    if (c.error.empty()) {
      EXPECT_THAT(r, IsOk()) << c.text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_THAT(r, HasError(HasSubstr(c.error)));
    }
  }
  // An integer is accepted for hours and widened to a double. The date "x" passes too, because the
  // reader only checks types and the planner parses the date later.
  auto five = json::from_text<FillGapsRequest>(R"({"start_date":"x","daily_hours":[{"date":"x","hours":5}]})");
  ASSERT_THAT(five, IsOk());
  EXPECT_EQ(five->daily_hours[0].hours, 5.0);

  // A null note is read as an empty optional, not as an error or an empty string.
  auto detailed = json::from_text<DetailedEntry>(
      R"({"workspace":"W","aspect":"A","date":"d","start_time":"s","end_time":"e","duration_hours":1,"notes":null})");
  ASSERT_THAT(detailed, IsOk());
  EXPECT_FALSE(detailed->notes);
  // Several fields are absent, and the error names workspace, not one of the later ones.
  auto missing = json::from_text<DetailedEntry>(R"({"date":"d"})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("missing field `workspace`"), std::string::npos);
  // The fields of a DetailedEntry plus suggestion_type do not make a complete SurplusSuggestion,
  // so reading has to fail.
  auto suggestion = json::from_text<SurplusSuggestion>(
      R"({"date":"d","workspace":"W","aspect":"A","start_time":"s","end_time":"e","duration_hours":1,"notes":null,"suggestion_type":"t"})");
  EXPECT_FALSE(suggestion);
  // A missing total is an error and is not filled in with zero.
  auto enhanced = json::from_text<EnhancedGapsRequest>(
      R"({"start_date":"d","daily_hours":[],"surplus_suggestions":[],"total_input_hours":1,"total_shortfall":1})");
  ASSERT_FALSE(enhanced);
  EXPECT_NE(enhanced.error().text().find("missing field `surplus_hours`"), std::string::npos);
}

TEST(GapRecords, Writers) {
  // The variant without data is written as a bare string. The others become an object with a
  // single key that names the variant and holds its fields.
  EXPECT_EQ(json::write(write_capacity_analysis(Balanced{})), R"("Balanced")");
  EXPECT_EQ(json::write(write_capacity_analysis(Deficit{2.5})), R"({"Deficit":{"missing_hours":2.5}})");
  EXPECT_EQ(json::write(write_capacity_analysis(Surplus{3.0, {}})), R"({"Surplus":{"extra_hours":3.0,"suggestions":[]}})");
  // Fields left untouched show the defaults of a fresh record: zero counts and an empty map. JSON
  // has no NaN, so the average is written as null.
  EfficiencyMetrics m;
  m.avg_session_length = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(json::write(write_efficiency_metrics(m)),
            R"({"avg_session_length":null,"context_switches":0,"total_shortfall_reduction":0.0,"workspace_distribution":{}})");
}

}  // namespace
}  // namespace halvo::gaps
