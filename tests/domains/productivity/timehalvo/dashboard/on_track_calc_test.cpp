// The annual on-track factor on fixed rows, configuration and day.
#include <gtest/gtest.h>

#include <limits>

#include "domains/productivity/timehalvo/dashboard/on_track_factor.h"

namespace halvo::dashboard {
namespace {

using namespace std::chrono;
using config::AspectConfig;
using time_tracking::Activity;

Activity row(std::string ws, std::string aspect, std::optional<std::int64_t> seconds) {
  return Activity{.id = "x", .workspace = std::move(ws), .aspect = std::move(aspect),
                  .start_time = "2025-01-01T00:00:00Z", .duration_seconds = seconds};
}

// The flags come as plan, then hours, the reverse of the initializer below, where designated
// initializers must follow the struct's declaration order. Swapping the two bools in a call still
// compiles.
AspectConfig aspect(double hours, std::string status, bool count_plan, bool count_hours) {
  return AspectConfig{.hours = hours, .status = std::move(status), .count_hours = count_hours,
                      .count_plan = count_plan};
}

TEST(OnTrackFactor, TheWorkedExample) {
  config::WorkspaceConfig cfg;
  // Ten hours a month make 120 a year. Day 73 of 365 is a fifth of the year, so 24 h are due, and
  // 30 h worked give 30 / 24 = 1.25.
  cfg.workspaces["W"] = {{"A", aspect(10, "Include", true, true)}};
  // Day 73 of 2025 is 14 March.
  const auto f = on_track_factor({row("W", "A", 30 * 3600)}, cfg, 2025y / March / 14);
  EXPECT_EQ(json::write(on_track_answer(f)), R"({"expected":24.0,"factor":1.25,"worked":30.0})");
}

TEST(OnTrackFactor, WhatCountsTowardThePlanAndTowardTheHours) {
  config::WorkspaceConfig cfg;
  cfg.workspaces["W"] = {{"Plan", aspect(10, "Include", true, false)},    // plan only
                         {"Hours", aspect(50, "Include", false, true)},   // hours only
                         {"Lower", aspect(50, "include", true, true)},    // status differs in case: no plan
                         {"Ignored", aspect(50, "Exclude", false, true)}}; // hours count whatever the status
  // Plan's 100 h stay out because its count_hours is off. Hours, Lower and Ignored bring 3600 s
  // each, 10800 s together. The remaining rows either match no configured name exactly or have no
  // duration.
  const std::vector<Activity> rows = {
      row("W", "Plan", 3600 * 100), row("W", "Hours", 3600), row("W", "Lower", 3600), row("W", "Ignored", 3600),
      row("w", "Hours", 3600),      row("W", "hours", 3600), row("X", "Hours", 3600), row("W", "Hours", std::nullopt),
  };
  EXPECT_DOUBLE_EQ(planned_hours_of_year(cfg), 120);
  EXPECT_EQ(sum_counted_hours(rows, cfg.workspaces), 3 * 3600);
  // 31 December is day 365 of 365, so the full 120 h are due. The leap year below divides by 366
  // instead.
  const auto last = on_track_factor(rows, cfg, 2025y / December / 31);
  EXPECT_DOUBLE_EQ(last.expected, 120);
  EXPECT_DOUBLE_EQ(last.worked, 3);
  EXPECT_DOUBLE_EQ(on_track_factor(rows, cfg, 2024y / January / 1).expected, 120.0 / 366);
}

TEST(OnTrackFactor, NoPlanAnswersZerosEvenWithTrackedHours) {
  config::WorkspaceConfig cfg;
  // The lower-case status keeps this aspect out of the plan although count_plan is set. With
  // nothing planned there is no divisor for the factor, and the tracked hour is reported as 0.0
  // too.
  cfg.workspaces["W"] = {{"A", aspect(10, "include", true, true)}};
  const auto rows = std::vector<Activity>{row("W", "A", 3600)};
  auto f = on_track_factor(rows, cfg, 2025y / March / 14);
  EXPECT_EQ(json::write(on_track_answer(f)), R"({"expected":0.0,"factor":0.0,"worked":0.0})");
  // A plan of zero or negative hours ends in the same zeros as having no plan.
  cfg.workspaces["W"] = {{"A", aspect(0, "Include", true, true)}, {"B", aspect(-3, "Include", true, true)}};
  f = on_track_factor(rows, cfg, 2025y / March / 14);
  EXPECT_EQ(f.worked, 0.0);
  EXPECT_EQ(f.factor, 0.0);
}

TEST(OnTrackFactor, TheSecondsSumStopsAtTheBoundsOfItsType) {
  config::AspectMap a = {{"A", aspect(1, "Include", true, true)}};
  const std::map<std::string, config::AspectMap> ws = {{"W", a}};
  const auto max = std::numeric_limits<std::int64_t>::max();
  // Adding 5 to the largest value would overflow a signed integer, which is undefined in C++, so
  // the sum stays at the bound. On the negative side, -max is one above the minimum, and -5 would
  // pass it by 4.
  EXPECT_EQ(sum_counted_hours({row("W", "A", max), row("W", "A", 5)}, ws), max);
  EXPECT_EQ(sum_counted_hours({row("W", "A", -max), row("W", "A", -5)}, ws), std::numeric_limits<std::int64_t>::min());
}

TEST(OnTrackFactor, YearQueryAsksForFinishedRowsOfTheYearInStartOrder) {
  // A session still running has no end time and so fails the upper filter, as does one that ends
  // in the next year. The id settles the order of rows with equal starts.
  EXPECT_EQ(year_rows_query(2025),
            "/rest/v1/timehalvo?select=id,workspace,aspect,start_time,end_time,duration_seconds,notes"
            "&start_time=gte.2025-01-01T00:00:00Z&end_time=lte.2025-12-31T23:59:59Z&order=start_time.asc,id.asc");
}

}  // namespace
}  // namespace halvo::dashboard
