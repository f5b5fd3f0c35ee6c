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

template <>
struct halvo::json::Record<halvo::lumen_day::JournalEntry> {
  using T = halvo::lumen_day::JournalEntry;
  static constexpr std::string_view name = "JournalEntry";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id),
      field("date", &T::date).read_with(&halvo::lumen_day::read_date_field).write_with(&halvo::lumen_day::date_field_value),
      field("gratitude_items", &T::gratitude_items), field("would_be_great_if", &T::would_be_great_if),
      field("daily_affirmation", &T::daily_affirmation), field("good_deed", &T::good_deed),
      field("learned_today", &T::learned_today), field("amazing_things", &T::amazing_things),
      halvo::lumen_day::instant_field("created_at", &T::created_at),
      halvo::lumen_day::instant_field("updated_at", &T::updated_at));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::JournalEntry);

template <>
struct halvo::json::Record<halvo::lumen_day::UpdateJournalEntryRequest> {
  using T = halvo::lumen_day::UpdateJournalEntryRequest;
  static constexpr std::string_view name = "UpdateJournalEntryRequest";
  static constexpr auto fields = std::make_tuple(
      field("id", &T::id), field("gratitude_items", &T::gratitude_items),
      field("would_be_great_if", &T::would_be_great_if), field("daily_affirmation", &T::daily_affirmation),
      field("good_deed", &T::good_deed), field("learned_today", &T::learned_today),
      field("amazing_things", &T::amazing_things));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::UpdateJournalEntryRequest);

template <>
struct halvo::json::Record<halvo::lumen_day::MorningScribingRequest> {
  using T = halvo::lumen_day::MorningScribingRequest;
  static constexpr std::string_view name = "MorningScribingRequest";
  static constexpr auto fields =
      std::make_tuple(field("date", &T::date), field("gratitude_items", &T::gratitude_items),
                      field("would_be_great_if", &T::would_be_great_if), field("daily_affirmation", &T::daily_affirmation));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::MorningScribingRequest);

template <>
struct halvo::json::Record<halvo::lumen_day::EveningReflectionRequest> {
  using T = halvo::lumen_day::EveningReflectionRequest;
  static constexpr std::string_view name = "EveningReflectionRequest";
  static constexpr auto fields =
      std::make_tuple(field("date", &T::date), field("good_deed", &T::good_deed),
                      field("learned_today", &T::learned_today), field("amazing_things", &T::amazing_things));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::EveningReflectionRequest);

template <>
struct halvo::json::Record<halvo::lumen_day::JournalStats> {
  using T = halvo::lumen_day::JournalStats;
  static constexpr std::string_view name = "JournalStats";
  static constexpr auto fields =
      std::make_tuple(field("total_entries", &T::total_entries), field("current_streak", &T::current_streak),
                      field("completion_rate", &T::completion_rate), field("entries_this_month", &T::entries_this_month));
};
HALVO_JSON_EXTERN_RECORD(halvo::lumen_day::JournalStats);
