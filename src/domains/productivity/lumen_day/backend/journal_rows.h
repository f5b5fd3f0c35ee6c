#pragma once
// The journal's requests to the hosted table `journal_entries`. Values from
// the front end are percent-encoded into the query; ids made here, dates and
// limits pass as written. Error texts: "<context><code> <reason>"; no answer,
// the HTTP client's own text; an answer that is no array of entries, the
// client's decoding text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/productivity/lumen_day/backend/supabase.h"
#include "domains/productivity/lumen_day/models/journal.h"

namespace halvo::lumen_day {

// POST /journal_entries. "Failed to save journal entry: "
Status insert_journal_entry(const SupabaseClient& client, const JournalEntry& entry);
// PATCH /journal_entries?id=eq.<id> with the whole entry. "Failed to update journal entry: "
Status patch_journal_entry(const SupabaseClient& client, const JournalEntry& entry);
// PATCH of the given members only (a half of the day's entry and its
// updated_at). "Failed to update journal entry: "
Status patch_journal_fields(const SupabaseClient& client, std::string_view id, const json::Value& fields);
// GET ?date=eq.<date>: the first row, or none. "Failed to get journal entry: "
Result<std::optional<JournalEntry>> get_journal_entry_row(const SupabaseClient& client, time::Date date);
// GET ?id=eq.<id>: the row, or none. "Failed to get journal entry: "
Result<std::optional<JournalEntry>> get_journal_entry_by_id(const SupabaseClient& client, std::string_view id);
// GET ?order=date.desc&limit=<n>. "Failed to get recent journal entries: "
Result<std::vector<JournalEntry>> get_recent_journal_rows(const SupabaseClient& client, std::uint64_t limit);
// The listings, answered as their commands' JSON text (journal_listing.h):
// GET ?date=gte.<start>&date=lte.<end>&order=date.desc. "Failed to get journal entries: "
Result<std::string> get_journal_range_listing(const SupabaseClient& client, time::Date start, time::Date end);
// GET ?order=date.desc&limit=<n>. "Failed to get recent journal entries: "
Result<std::string> get_recent_journal_listing(const SupabaseClient& client, std::uint64_t limit);
// DELETE ?id=eq.<id>. "Failed to delete journal entry: "
Status delete_journal_row(const SupabaseClient& client, std::string_view id);
// GET ?or=(daily_affirmation.ilike."%term%",good_deed…,learned_today…,
// amazing_things…): the term is quoted in the filter grammar and the whole
// value percent-encoded, so that it matches literally except for the pattern
// characters % and _; answered as the listing's JSON text. "Failed to search journal entries: "
Result<std::string> search_journal_listing(const SupabaseClient& client, std::string_view term);

// The or-filter's value for `term`, before percent-encoding.
std::string journal_search_filter(std::string_view term);

}  // namespace halvo::lumen_day
