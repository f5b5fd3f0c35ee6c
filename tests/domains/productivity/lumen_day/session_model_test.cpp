// The routine session values, their JSON forms, and the session manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "domains/productivity/lumen_day/core/session_manager.h"
#include "domains/productivity/lumen_day/models/session.h"
#include "support/json/value.h"
#include "testkit/result_matchers.h"
#include "testkit/test_instants.h"

namespace halvo::lumen_day {
namespace {

using halvo::test::utc;
using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::StartsWith;

struct Clocked : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so the clock starts at 06:30 every time and
  // moves only when a test moves it. The aliases below merely give the two suites their names.
  time::TestClock clock{utc(2025, 3, 1, 6, 30, 0)};
};

using SessionModel = Clocked;

TEST_F(SessionModel, StepsMoveAlongTheFlowAndStopAtItsEnd) {
  Session s = new_session(SessionType::Morning, clock);
  EXPECT_EQ(s.current_step, FlowStep::Meditation);
  EXPECT_TRUE(s.step_timers.empty());
  EXPECT_EQ(new_session(SessionType::Evening, clock).current_step, FlowStep::EveningReflection);
  // A new session has no timers, so one is opened by hand for the completion below to close. The
  // two empty values are the end time and the duration.
  s.step_timers.push_back({FlowStep::Meditation, clock.now(), {}, {}});
  clock.advance(milliseconds(59'900));
  complete_session_step(s, FlowStep::Meditation, clock);
  // 59.9 seconds count as 59: the fraction is dropped, not rounded.
  EXPECT_EQ(s.step_timers[0].duration_seconds, 59);
  EXPECT_EQ(s.current_step, FlowStep::Affirmations);
  // Advancing also opens a timer for the next step, which stays without an end until that step is
  // itself completed.
  ASSERT_EQ(s.step_timers.size(), 2u);
  EXPECT_EQ(s.step_timers[1].step, FlowStep::Affirmations);
  EXPECT_FALSE(s.step_timers[1].end_time);

  // Naming another step appends it, closes nothing of the current one, yet advances from the current.
  complete_session_step(s, FlowStep::Reading, clock);
  EXPECT_EQ(s.completed_steps, (std::vector<FlowStep>{FlowStep::Meditation, FlowStep::Reading}));
  // The current step was Affirmations, so the next one is Visualization, whatever step was named
  // in the call.
  EXPECT_EQ(s.current_step, FlowStep::Visualization);
  EXPECT_FALSE(s.step_timers[1].end_time);

  s.current_step = FlowStep::Scribing;
  const auto timers = s.step_timers.size();
  // At the last step there is nowhere to advance to, so no timer is opened and the current step
  // stays. The step is still appended on each call without a check for duplicates, which gives the
  // count of two.
  complete_session_step(s, FlowStep::Scribing, clock);
  complete_session_step(s, FlowStep::Scribing, clock);
  EXPECT_EQ(s.current_step, FlowStep::Scribing);
  EXPECT_EQ(s.step_timers.size(), timers);
  EXPECT_EQ(std::count(s.completed_steps.begin(), s.completed_steps.end(), FlowStep::Scribing), 2);

  // A current step outside the flow never advances.
  Session e = new_session(SessionType::Evening, clock);
  // JournalQuestions is a valid step value but has no place in the evening flow, so no next step
  // can be found for it.
  e.current_step = FlowStep::JournalQuestions;
  complete_session_step(e, FlowStep::JournalQuestions, clock);
  EXPECT_EQ(e.current_step, FlowStep::JournalQuestions);
  EXPECT_TRUE(e.step_timers.empty());
}

TEST_F(SessionModel, CompletingClosesTheCurrentStepsTimerAndElapsedTruncates) {
  Session s = new_session(SessionType::Evening, clock);
  s.step_timers.push_back({FlowStep::EveningReflection, clock.now(), {}, {}});
  // 90.999 seconds are reported as 90, both as elapsed time and as the duration of the timer
  // closed below. In the last check the end lies 1.5 seconds before the start and gives -1, where
  // rounding down would give -2.
  clock.advance(milliseconds(90'999));
  EXPECT_EQ(session_elapsed_seconds(s, clock), 90);
  mark_session_completed(s, clock);
  EXPECT_EQ(s.state, SessionState::Completed);
  EXPECT_EQ(s.end_time, clock.now());
  EXPECT_EQ(s.step_timers[0].duration_seconds, 90);
  clock.advance(seconds(5));
  EXPECT_EQ(session_elapsed_seconds(s, clock), 90);  // up to the end, not to now
  // Clock set back: truncated toward zero.
  EXPECT_EQ(whole_seconds(utc(2025, 1, 1, 0, 0, 10), utc(2025, 1, 1, 0, 0, 8, 500'000'000)), -1);
}

TEST_F(SessionModel, WrittenFormLeavesOutTheStepAndTimers) {
  clock.set(utc(2025, 3, 1, 6, 30, 5, 125'000'000));
  Session s = new_session(SessionType::Morning, clock);
  // The id is parsed from upper case and written in lower case.
  s.id = uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E").value();
  s.completed_steps = {FlowStep::Meditation, FlowStep::Affirmations};
  EXPECT_EQ(write_session(s),
            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","session_type":"morning","state":"active",)"
            R"("completed_steps":["Meditation","Affirmations"],"start_time":"2025-03-01T06:30:05.125Z","end_time":null})");
  // An absent id leaves its key out altogether, whereas an absent end_time was written as null
  // above. Whole seconds are written without a fraction, as the new end time shows.
  s.id.reset();
  s.end_time = utc(2025, 3, 1, 7, 0, 0);
  EXPECT_EQ(write_session(s), R"({"session_type":"morning","state":"active","completed_steps":)"
                              R"(["Meditation","Affirmations"],"start_time":"2025-03-01T06:30:05.125Z",)"
                              R"("end_time":"2025-03-01T07:00:00Z"})");
}

TEST(SessionReading, ObjectsAndArraysWithTheirErrors) {
  const std::string full =
      R"({"session_type":"evening","state":"paused","current_step":"JournalQuestions","completed_steps":[],)"
      R"("start_time":"2025-03-01T08:30:00+02:00","step_timers":[["Visualization","2025-03-01T06:30:00Z",null,null]],)"
      R"("completed_at":"ignored"})";
  // The text has no id and no end_time, and both are read as empty. The unknown key completed_at
  // is skipped, and 08:30 at +02:00 becomes 06:30 UTC.
  auto s = json::from_text<Session>(full);
  ASSERT_THAT(s, IsOk());
  EXPECT_FALSE(s->id);
  EXPECT_FALSE(s->end_time);
  EXPECT_EQ(s->start_time, utc(2025, 3, 1, 6, 30, 0));
  // Reading does not hold the step against the session's flow: an evening session keeps
  // JournalQuestions, and its timer may name Visualization.
  EXPECT_EQ(s->current_step, FlowStep::JournalQuestions);
  ASSERT_EQ(s->step_timers.size(), 1u);
  EXPECT_EQ(s->step_timers[0].step, FlowStep::Visualization);

  // Each text breaks one rule of the reader. A session may also be written as an array, but then
  // all 8 elements are needed. A bad value is reported ahead of missing fields: the texts with
  // "nope" and "noon" lack other fields too, yet the error names the value.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"session_type":"morning","current_step":"Meditation","completed_steps":[],"start_time":"2025-03-01T06:30:00Z"})",
       "missing field `state`"},
      {R"(["0f8fad5b-d9cb-469f-a165-70867728950e","morning","active","Meditation",[],"2025-03-01T06:30:00Z",null])",
       "invalid length 7, expected struct Session with 8 elements"},
      {R"({"id":"nope","session_type":"morning"})", "UUID parsing failed: "},
      {R"({"session_type":"noon"})", "unknown variant `noon`"},
      {R"({"state":"active","state":"active"})", "duplicate field `state`"},
      {R"(5)", "invalid type: integer `5`, expected struct Session"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<Session>(c.text);
    ASSERT_FALSE(r) << c.text;
    // Only the beginning of the message is compared, so whatever detail follows it is left open.
    EXPECT_THAT(r, HasError(StartsWith(c.error))) << c.text;
  }
}

using Manager = Clocked;

TEST_F(Manager, StartsOneSessionAndEndsIt) {
  SessionManager manager(clock);
  auto started = manager.hold().start_session(SessionType::Morning);
  ASSERT_THAT(started, IsOk());
  // Unlike new_session, the manager opens the first step's timer at once, so the first step is
  // timed from the start.
  ASSERT_EQ(started->step_timers.size(), 1u);
  EXPECT_EQ(started->step_timers[0].step, FlowStep::Meditation);
  EXPECT_EQ(manager.hold().start_session(SessionType::Evening).error().text(),
            "A session is already in progress. Please complete or stop the current session first.");
  auto done = manager.hold().complete_session();
  ASSERT_THAT(done, IsOk());
  EXPECT_EQ(done->state, SessionState::Completed);
  EXPECT_TRUE(done->step_timers[0].end_time);
  EXPECT_EQ(manager.hold().complete_session().error().text(), "No active session to complete");
  // Completing has emptied the manager, which is why a new session may start here and why the
  // second completion above was refused.
  EXPECT_TRUE(manager.hold().start_session(SessionType::Evening));
  auto cancelled = manager.hold().cancel_session();
  ASSERT_THAT(cancelled, IsOk());
  EXPECT_EQ(cancelled->state, SessionState::Cancelled);
  EXPECT_TRUE(cancelled->end_time);
  EXPECT_FALSE(cancelled->step_timers[0].end_time);  // an open timer stays open
  EXPECT_EQ(manager.hold().cancel_session().error().text(), "No active session to stop");
  EXPECT_EQ(manager.hold().progress().error().text(), "No active session");
}

TEST_F(Manager, ProgressAveragesTheClosedTimers) {
  SessionManager manager(clock);
  ASSERT_TRUE(manager.hold().start_session(SessionType::Morning));
  auto fresh = manager.hold().progress().value();
  // With no closed timer there is no average to work from, and the estimate is 0.
  EXPECT_EQ(json::to_text(fresh),
            R"({"current_step":0,"total_steps":6,"completion_percentage":0.0,"elapsed_time":0,"estimated_remaining":0})");
  for (auto wait : {60, 90}) {
    clock.advance(seconds(wait));
    // The hold is kept in a variable so that reading the current step and completing it happen
    // under the same one. It ends with each turn of the loop, before progress() below takes its
    // own.
    auto held = manager.hold();
    complete_session_step(*held.slot(), held.slot()->current_step, clock);
  }
  auto p = manager.hold().progress().value();
  EXPECT_EQ(json::to_text(p),
            R"({"current_step":2,"total_steps":6,"completion_percentage":33.333336,"elapsed_time":150,)"
            R"("estimated_remaining":300})");
  // Five more completions make seven for a flow of six, the last step being recorded twice. The
  // percentage is not capped, 7 / 6 * 100 = 116.67, while the estimate stops at 0 instead of going
  // negative.
  for (int i = 0; i < 5; ++i) {
    auto held = manager.hold();
    complete_session_step(*held.slot(), held.slot()->current_step, clock);
  }
  p = manager.hold().progress().value();
  EXPECT_FLOAT_EQ(p.completion_percentage, 116.666664f);
  EXPECT_EQ(json::to_text(p.completion_percentage), "116.666664");
  EXPECT_EQ(p.estimated_remaining, 0);
}

TEST_F(Manager, ConcurrentStartsLetExactlyOneThrough) {
  SessionManager manager(clock);
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // The check for a running session and the start are made under one hold. If they were
      // separate, two threads could both find the manager empty. The counter is atomic because it
      // is raised outside the hold's protection.
      if (manager.hold().start_session(SessionType::Morning)) ++ok;
    });
  // Joining first makes sure that every attempt has been counted before the total is read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 1);
}

}  // namespace
}  // namespace halvo::lumen_day
