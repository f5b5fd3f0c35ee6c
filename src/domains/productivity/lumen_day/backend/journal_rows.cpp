/*
 * Builds the query for each journal request, sends it through the client's REST object and turns
 * the answer into a status, records or a listing's JSON text. Changes go through write; reads of
 * single entries and the recent records go through read_rows, which decodes into JournalEntry.
 * Listings skip the records here: their rows text goes to listing_of, either from one request or
 * joined from pages. The query helpers hold the filter and order text, so the recent records and
 * the recent listing select by the same query. A failed step returns at once with its error.
 */
#include "domains/productivity/lumen_day/backend/journal_rows.h"

#include <fmt/format.h>

#include "domains/productivity/lumen_day/backend/journal_listing.h"
#include "support/result.h"
#include "support/time/format.h"

namespace halvo::lumen_day {
namespace {

constexpr std::string_view kJournalTable = "/journal_entries";

std::string path(std::string_view query) { return std::string(kJournalTable) + std::string(query); }

// Each insert, patch and delete ends here, so these differ only in the request they build and the
// context that opens their error text.
Status write(const SupabaseClient& client, const http::Request& request, std::string_view context) {
  return expect_success(client.rest.send(request), context);
}

Result<std::vector<JournalEntry>> read_rows(const SupabaseClient& client, const std::string& where,
                                            std::string_view context) {
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(client.rest.get(where)));
  if (!response.success()) return fail(status_failure(context, response));
  // Handed to text_view as its buffer, so it is declared before the parse and must live until the
  // parse is done.
  std::string decoded;
  auto rows = json::from_text<std::vector<JournalEntry>>(response.text_view(decoded));
  if (!rows) return fail(http::decode_error(rows.error()));
  return std::move(*rows);
}

// The entries of a listing's rows text, answered as the listing's JSON text.
Result<std::string> listing_of(Result<std::string> text) {
  // A failed read returns here with its own error, so the decoding text below is used only for
  // rows that arrived but could not be read.
  HALVO_TRY(text);
  auto answer = journal_listing_answer(*text);
  if (!answer) return fail(http::decode_error(answer.error()));
  return answer;
}

// Every entry a listing selects, page by page.
Result<std::string> read_listing(const SupabaseClient& client, const std::string& where, std::string_view context) {
  return listing_of(read_all_rows(client, where, context));
}

// The entries of one request: a listing with a limit of its own, which a page range would
// not respect past the first page.
Result<std::string> read_limited_listing(const SupabaseClient& client, const std::string& where,
                                         std::string_view context) {
  // One request and no paging, because the query's own limit already says how many rows are
  // wanted.
  HALVO_ASSIGN_OR_RETURN(auto response, client.rest.send(client.rest.get(where)));
  if (!response.success()) return fail(status_failure(context, response));
  return listing_of(response.text());
}

// Both bounds are inclusive, so a start equal to the end selects that one day, and a start after
// the end selects nothing.
std::string range_query(time::Date start, time::Date end) {
  return path("?date=gte." + time::format_date(start) + "&date=lte." + time::format_date(end) + "&order=date.desc");
}

// A limit of 5 gives "/journal_entries?order=date.desc&limit=5", the five latest dates first.
std::string recent_query(std::uint64_t limit) { return path(fmt::format("?order=date.desc&limit={}", limit)); }

// The order matters: the term is first escaped inside the filter, then the whole filter is
// percent-encoded, so that an & or # in the term cannot cut the query short.
std::string search_query(std::string_view term) {
  return path("?or=" + rest::path_segment(journal_search_filter(term)));
}

// Takes the read's result as it is: an error passes through, no rows become an empty optional and
// not an error, and rows after the first are dropped.
Result<std::optional<JournalEntry>> first_row(Result<std::vector<JournalEntry>> rows) {
  HALVO_TRY(rows);
  if (rows->empty()) return std::optional<JournalEntry>{};
  return std::optional<JournalEntry>(std::move(rows->front()));
}

}  // namespace

Status insert_journal_entry(const SupabaseClient& client, const JournalEntry& entry) {
  return write(client, client.rest.post(kJournalTable, json::to_text(entry)), "Failed to save journal entry: ");
}

// The entry's id serves twice, as the filter that picks the row and as part of the body.
Status patch_journal_entry(const SupabaseClient& client, const JournalEntry& entry) {
  return write(client, client.rest.patch(path("?id=eq." + rest::path_segment(entry.id)), json::to_text(entry)),
               "Failed to update journal entry: ");
}

Status patch_journal_fields(const SupabaseClient& client, std::string_view id, const json::Value& fields) {
  return write(client, client.rest.patch(path("?id=eq." + rest::path_segment(id)), json::write(fields)),
               "Failed to update journal entry: ");
}

Result<std::optional<JournalEntry>> get_journal_entry_row(const SupabaseClient& client, time::Date date) {
  return first_row(read_rows(client, path("?date=eq." + time::format_date(date)), "Failed to get journal entry: "));
}

// The id is percent-encoded because it is the caller's text, unlike the formatted date in the
// lookup above.
Result<std::optional<JournalEntry>> get_journal_entry_by_id(const SupabaseClient& client, std::string_view id) {
  return first_row(read_rows(client, path("?id=eq." + rest::path_segment(id)), "Failed to get journal entry: "));
}

Result<std::string> get_journal_range_listing(const SupabaseClient& client, time::Date start, time::Date end) {
  return read_listing(client, range_query(start, end), "Failed to get journal entries: ");
}

Result<std::vector<JournalEntry>> get_recent_journal_rows(const SupabaseClient& client, std::uint64_t limit) {
  return read_rows(client, recent_query(limit), "Failed to get recent journal entries: ");
}

Result<std::string> get_recent_journal_listing(const SupabaseClient& client, std::uint64_t limit) {
  return read_limited_listing(client, recent_query(limit), "Failed to get recent journal entries: ");
}

Status delete_journal_row(const SupabaseClient& client, std::string_view id) {
  return write(client, client.rest.del(path("?id=eq." + rest::path_segment(id))), "Failed to delete journal entry: ");
}

// The term a"b becomes "%a\"b%", and each column gets that same pattern, as in
// daily_affirmation.ilike."%a\"b%". An entry matches when one of the four columns does. An empty
// term gives "%%", which matches any text that is not null.
std::string journal_search_filter(std::string_view term) {
  std::string quoted = "\"%";
  for (char c : term) {
    // Without the backslash a quote in the term would end the quoted value early, and a backslash
    // would escape the character after it.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += "%\"";
  std::string filter = "(";
  bool first = true;
  for (std::string_view column : {"daily_affirmation", "good_deed", "learned_today", "amazing_things"}) {
    // The comma goes before each column but the first, so the list has none at either end.
    if (!first) filter += ',';
    first = false;
    filter += std::string(column) + ".ilike." + quoted;
  }
  return filter + ")";
}

Result<std::string> search_journal_listing(const SupabaseClient& client, std::string_view term) {
  return read_listing(client, search_query(term), "Failed to search journal entries: ");
}

}  // namespace halvo::lumen_day
