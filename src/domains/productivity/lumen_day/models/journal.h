#pragma once
// The daily journal: one row of the hosted table `journal_entries` per date,
// its morning half (gratitude items, what would make the day great, the day's
// affirmation) and its evening half (good deed, lesson, amazing things); the
// request records of the journal commands and the statistics answer.
//
// JournalEntry written: {"id", "date" ("%Y-%m-%d"), "gratitude_items",
// "would_be_great_if", "daily_affirmation", "good_deed", "learned_today",
// "amazing_things" (text or null), "created_at", "updated_at" (UTC, "Z")}.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json/json.h"
#include "support/result.h"
#include "support/time/clock.h"
#include "support/time/types.h"
#include "domains/productivity/lumen_day/models/session.h"

namespace halvo::lumen_day {

struct JournalEntry {
  std::string id;
  time::Date date{};
  std::vector<std::string> gratitude_items;
  std::optional<std::string> would_be_great_if;
  std::optional<std::string> daily_affirmation;
  std::optional<std::string> good_deed;
  std::optional<std::string> learned_today;
  std::optional<std::string> amazing_things;
  time::Instant created_at{};
  time::Instant updated_at{};
};

// A fresh id (UUID v4), no items, no texts, created_at = updated_at = now.
JournalEntry new_journal_entry(time::Date date, const time::Clock& clock);

// At least one gratitude item and all five texts present (empty counts).
bool is_complete(const JournalEntry& entry);

struct UpdateJournalEntryRequest {
  std::string id;
  std::optional<std::vector<std::string>> gratitude_items;
  std::optional<std::string> would_be_great_if;
  std::optional<std::string> daily_affirmation;
  std::optional<std::string> good_deed;
  std::optional<std::string> learned_today;
  std::optional<std::string> amazing_things;
};

struct MorningScribingRequest {
  std::string date;
  std::vector<std::string> gratitude_items;
  std::string would_be_great_if;
  std::string daily_affirmation;
};

struct EveningReflectionRequest {
  std::string date;
  std::string good_deed;
  std::string learned_today;
  std::string amazing_things;
};

struct JournalStats {
  std::uint64_t total_entries = 0;
  std::uint64_t current_streak = 0;
  float completion_rate = 0;
  std::uint64_t entries_this_month = 0;
};

// "%Y-%m-%d" as a JSON string.
Result<time::Date> read_date_field(const json::Value& v);
json::Value date_field_value(const time::Date& d);

}  // namespace halvo::lumen_day

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, JournalEntry, HALVO_FIELDS(id),
                            field("date", &C::date)
                                .read_with(&halvo::lumen_day::read_date_field)
                                .write_with(&halvo::lumen_day::date_field_value),
                            HALVO_FIELDS(gratitude_items, would_be_great_if, daily_affirmation, good_deed,
                                         learned_today, amazing_things),
                            halvo::lumen_day::instant_field("created_at", &C::created_at),
                            halvo::lumen_day::instant_field("updated_at", &C::updated_at));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, UpdateJournalEntryRequest,
                            HALVO_FIELDS(id, gratitude_items, would_be_great_if, daily_affirmation, good_deed,
                                         learned_today, amazing_things));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, MorningScribingRequest,
                            HALVO_FIELDS(date, gratitude_items, would_be_great_if, daily_affirmation));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, EveningReflectionRequest,
                            HALVO_FIELDS(date, good_deed, learned_today, amazing_things));

HALVO_JSON_EXTERN_RECORD_OF(halvo::lumen_day, JournalStats,
                            HALVO_FIELDS(total_entries, current_streak, completion_rate, entries_this_month));
