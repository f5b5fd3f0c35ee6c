/*
 * Builds blank journal entries, decides when one is complete, and converts its date between the
 * calendar type and JSON text.
 */
#include "domains/productivity/lumen_day/models/journal.h"

#include "support/time/format.h"
#include "support/time/parse.h"
#include "support/uuid.h"

namespace halvo::lumen_day {

JournalEntry new_journal_entry(time::Date date, const time::Clock& clock) {
  const auto now = clock.now();
  JournalEntry entry;
  entry.id = uuid::new_v4().to_string();
  entry.date = date;
  entry.created_at = now;
  entry.updated_at = now;
  return entry;
}

// The texts are tested for presence, not content. An entry with only its morning half therefore
// stays incomplete until the three evening texts are set.
bool is_complete(const JournalEntry& e) {
  return !e.gratitude_items.empty() && e.would_be_great_if && e.daily_affirmation && e.good_deed &&
         e.learned_today && e.amazing_things;
}

// A non-string value fails with a type message before the string is accessed; the parser's own
// result covers malformed text.
Result<time::Date> read_date_field(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a formatted date string"));
  return time::parse_date(v.get_ref<const std::string&>());
}

json::Value date_field_value(const time::Date& d) { return json::Value(time::format_date(d)); }

}  // namespace halvo::lumen_day

HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::JournalEntry);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::UpdateJournalEntryRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::MorningScribingRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::EveningReflectionRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::lumen_day::JournalStats);
