/*
 * Creates, changes and counts journal rows held in a hosted table. The calls that may insert first
 * take a mutex belonging to the date, then look the row up, so the lookup and the insert act as
 * one step within this service. A found row is returned or patched, a missing one is built in
 * memory and inserted. The figures are computed from the recent rows, with days and months taken
 * in UTC.
 */
#include "domains/productivity/lumen_day/core/journal_service.h"

#include <set>

#include "domains/productivity/lumen_day/models/session.h"
#include "support/result.h"
#include "support/sync/mutex.h"
#include "support/time/calendar.h"

namespace halvo::lumen_day {
namespace {

constexpr std::uint64_t kRecentRows = 365;

}  // namespace

JournalService::JournalService(SupabaseClient client, const time::Clock& clock)
    : client_(std::move(client)), clock_(&clock) {}

// The map holds weak pointers, so a date's mutex lives only while some caller keeps the returned
// shared pointer. Each call first sweeps out expired slots, which keeps the map from growing with
// every date used. locks_mutex_ covers just this lookup; waiting for the date's own mutex happens
// after it is released.
std::shared_ptr<sync::Mutex> JournalService::date_lock(time::Date date) {
  sync::Lock guard(locks_mutex_);
  for (auto it = locks_.begin(); it != locks_.end();) it = it->second.expired() ? locks_.erase(it) : std::next(it);
  auto& slot = locks_[date];
  auto lock = slot.lock();
  // Empty for a date not in the map, and also when the last holder let go after the sweep.
  if (!lock) {
    lock = std::make_shared<sync::Mutex>();
    slot = lock;
  }
  return lock;
}

Result<JournalEntry> JournalService::create_entry(time::Date date) {
  auto lock = date_lock(date);
  // The guard must be declared after the pointer: locals are destroyed in reverse, so the mutex is
  // unlocked before its last owner can free it.
  sync::Lock guard(*lock);
  HALVO_ASSIGN_OR_RETURN(auto found, get_journal_entry_row(client_, date));
  if (found) return std::move(*found);
  auto entry = new_journal_entry(date, *clock_);
  HALVO_TRY(insert_journal_entry(client_, entry));
  return entry;
}

// The half arrives in two forms, and both must carry the same values: `fill` is used only for an
// insert, `fields` only for a patch.
template <class Fill>
Status JournalService::write_half(time::Date date, Fill fill, json::Value fields) {
  auto lock = date_lock(date);
  sync::Lock guard(*lock);
  HALVO_ASSIGN_OR_RETURN(auto found, get_journal_entry_row(client_, date));
  if (!found) {
    auto entry = new_journal_entry(date, *clock_);
    fill(entry);
    entry.updated_at = clock_->now();
    return insert_journal_entry(client_, entry);
  }
  fields["updated_at"] = instant_field_value(clock_->now());
  return patch_journal_fields(client_, found->id, fields);
}

Status JournalService::save_morning(time::Date date, const MorningScribingRequest& r) {
  json::Value fields = {{"gratitude_items", r.gratitude_items},
                        {"would_be_great_if", r.would_be_great_if},
                        {"daily_affirmation", r.daily_affirmation}};
  return write_half(
      date,
      [&](JournalEntry& e) {
        e.gratitude_items = r.gratitude_items;
        e.would_be_great_if = r.would_be_great_if;
        e.daily_affirmation = r.daily_affirmation;
      },
      std::move(fields));
}

Status JournalService::save_evening(time::Date date, const EveningReflectionRequest& r) {
  json::Value fields = {
      {"good_deed", r.good_deed}, {"learned_today", r.learned_today}, {"amazing_things", r.amazing_things}};
  return write_half(
      date,
      [&](JournalEntry& e) {
        e.good_deed = r.good_deed;
        e.learned_today = r.learned_today;
        e.amazing_things = r.amazing_things;
      },
      std::move(fields));
}

Status JournalService::update_entry(const UpdateJournalEntryRequest& r) {
  HALVO_ASSIGN_OR_RETURN(auto found, get_journal_entry_by_id(client_, r.id));
  if (!found) return fail("Journal entry not found");
  JournalEntry entry = std::move(*found);
  if (r.gratitude_items) entry.gratitude_items = *r.gratitude_items;
  // Each pair points from a request field to its entry field. An absent field leaves the entry's
  // text alone, while a present empty string overwrites it.
  for (auto [from, to] : {std::pair{&r.would_be_great_if, &entry.would_be_great_if},
                          std::pair{&r.daily_affirmation, &entry.daily_affirmation},
                          std::pair{&r.good_deed, &entry.good_deed}, std::pair{&r.learned_today, &entry.learned_today},
                          std::pair{&r.amazing_things, &entry.amazing_things}})
    if (*from) *to = *from;
  entry.updated_at = clock_->now();
  return patch_journal_entry(client_, entry);
}

// Row order and duplicate dates don't matter, as the set absorbs both. With complete entries on
// the 10th, 9th and 7th and today the 10th, the result is 2; without one for today it is 0.
std::uint64_t journal_streak(const std::vector<JournalEntry>& rows, time::Date today) {
  // The dates with a complete entry, looked up once per day walked back.
  std::set<time::Date> complete;
  for (const auto& row : rows)
    if (is_complete(row)) complete.insert(row.date);
  std::uint64_t count = 0;
  // Signed, because -k must be a real negative offset.
  for (long long k = 0; k < static_cast<long long>(kRecentRows); ++k) {
    if (!complete.contains(time::add_days(today, -k))) break;
    ++count;
  }
  return count;
}

Result<std::uint64_t> JournalService::count_streak() {
  HALVO_ASSIGN_OR_RETURN(auto rows, get_recent_journal_rows(client_, kRecentRows));
  return journal_streak(rows, time::today_utc(*clock_));
}

Result<JournalStats> JournalService::stats() {
  HALVO_ASSIGN_OR_RETURN(auto rows, get_recent_journal_rows(client_, kRecentRows));
  HALVO_ASSIGN_OR_RETURN(auto streak, count_streak());
  JournalStats s;
  s.total_entries = rows.size();
  s.current_streak = streak;
  std::uint64_t completed = 0;
  const auto month_start = time::first_of_month(time::today_utc(*clock_));
  for (const auto& row : rows) {
    if (is_complete(row)) ++completed;
    if (row.date >= month_start) ++s.entries_this_month;
  }
  // With 30 complete rows out of 40 this gives 75; the zero case avoids a division by zero.
  s.completion_rate =
      s.total_entries == 0 ? 0.0f : static_cast<float>(completed) / static_cast<float>(s.total_entries) * 100.0f;
  return s;
}

}  // namespace halvo::lumen_day
