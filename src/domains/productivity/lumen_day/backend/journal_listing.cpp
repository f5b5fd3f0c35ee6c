/*
 * A JSON array of journal rows is rewritten as the listing's JSON in one pass, without building
 * JournalEntry objects. Each row is read into a reused buffer, checked, and appended to the output
 * in record order with its date and times formatted anew. The pass gives up without an error at
 * the first thing it does not accept. The body is then parsed again from the start into full
 * records, and that slower route decides the final answer or error.
 */
#include "domains/productivity/lumen_day/backend/journal_listing.h"

#include <array>
#include <vector>

#include "domains/productivity/lumen_day/models/journal.h"
#include "support/json/text_in.h"
#include "support/json/writer.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::lumen_day {
namespace {

using json::TextIn;

// The fields by their place in the record (the order they are written in).
enum Place : std::size_t {
  kId,
  kDate,
  kItems,
  kWouldBeGreatIf,
  kAffirmation,
  kGoodDeed,
  kLearned,
  kAmazing,
  kCreated,
  kUpdated,
  kFields
};

// The places index the record's field list directly, so a reordered record would put values under
// the wrong names. Comparing member pointers turns that into a compile failure.
template <std::size_t I, class M>
constexpr bool field_is(M JournalEntry::*member) {
  return std::get<I>(json::Record<JournalEntry>::fields).member == member;
}
static_assert(json::field_count<JournalEntry> == kFields, "the pass writes every field of JournalEntry");
static_assert(field_is<kId>(&JournalEntry::id) && field_is<kDate>(&JournalEntry::date) &&
              field_is<kItems>(&JournalEntry::gratitude_items) &&
              field_is<kWouldBeGreatIf>(&JournalEntry::would_be_great_if) &&
              field_is<kAffirmation>(&JournalEntry::daily_affirmation) &&
              field_is<kGoodDeed>(&JournalEntry::good_deed) && field_is<kLearned>(&JournalEntry::learned_today) &&
              field_is<kAmazing>(&JournalEntry::amazing_things) && field_is<kCreated>(&JournalEntry::created_at) &&
              field_is<kUpdated>(&JournalEntry::updated_at),
              "the places follow the record's fields");

// One row as read: the texts (decoded; none for null), the items already
// written, the date and the times.
struct RowText {
  std::array<bool, kFields> seen{};
  // Each view points into the body or into the scratch string of the same place, so one field's
  // decoding cannot overwrite another's text before the row is written.
  std::array<std::optional<std::string_view>, kFields> text{};
  std::array<std::string, kFields> scratch;  // texts that held escapes, decoded
  std::string key_scratch;
  std::string item_scratch;
  std::string items;
  time::Date date{};
  time::Instant created{};
  time::Instant updated{};
};

// A string, or null where `nullable`, at the reader.
bool read_text(TextIn& in, std::string& scratch, std::optional<std::string_view>& out, bool nullable) {
  const int c = in.peek_ws();
  if (c == '"') {
    in.eat();
    auto s = in.str(scratch);
    if (!s) return false;
    out = *s;
    return true;
  }
  if (nullable && c == 'n') {
    in.eat();
    if (!in.ident("ull")) return false;
    out.reset();
    return true;
  }
  return false;
}

// An array of strings, written to `out` as the writer writes it.
bool read_items(TextIn& in, RowText& row) {
  std::string& out = row.items;
  out.assign(1, '[');
  if (in.peek_ws() != '[' || !in.enter()) return false;
  in.eat();
  bool first = true;
  for (;;) {
    auto more = in.seq_next(first);
    if (!more) return false;
    if (!*more) break;
    if (in.peek_ws() != '"') return false;
    in.eat();
    auto s = in.str(row.item_scratch);
    if (!s) return false;
    // A written item has at least its two quotes, so a size above 1 means that something already
    // follows the bracket.
    if (out.size() > 1) out += ',';
    json::append_string(out, *s);
  }
  in.leave();
  if (!in.end_seq()) return false;
  out += ']';
  return true;
}

bool read_row(TextIn& in, RowText& row) {
  if (in.peek_ws() != '{' || !in.enter()) return false;
  in.eat();
  // Only the marks are cleared for a new row. Texts of the previous row stay in place until they
  // are overwritten or reset below.
  row.seen = {};
  auto field = [&](std::string_view key) -> json::ReadStatus {
    const auto found = json::field_index<JournalEntry>(key);
    if (!found) return in.skip();
    const std::size_t i = *found;
    // A row this pass does not take (its reason is not told: the listing is then read the usual way).
    const json::ReadStatus refused = std::unexpected(json::ReadError{});
    // A repeated key refuses the row, leaving it to the full parser to decide what a duplicate
    // means.
    if (row.seen[i]) return refused;
    row.seen[i] = true;
    // Relies on the five nullable texts standing next to each other in Place.
    const bool nullable = i >= kWouldBeGreatIf && i <= kAmazing;
    if (i == kItems ? !read_items(in, row) : !read_text(in, row.scratch[i], row.text[i], nullable)) return refused;
    return {};
  };
  if (!in.members(row.key_scratch, field)) return false;
  in.leave();
  if (!in.end_map()) return false;
  // These fields do not accept null, so a seen one holds a value, and the dereferences below
  // cannot meet an empty optional.
  for (std::size_t i : {kId, kDate, kItems, kCreated, kUpdated})
    if (!row.seen[i]) return false;
  // An absent nullable text counts as null; without the reset it would show the previous row's
  // text.
  for (std::size_t i = kWouldBeGreatIf; i <= kAmazing; ++i)
    if (!row.seen[i]) row.text[i].reset();
  auto date = time::parse_date(*row.text[kDate]);
  auto created = time::parse_rfc3339(*row.text[kCreated]);
  auto updated = time::parse_rfc3339(*row.text[kUpdated]);
  if (!date || !created || !updated) return false;
  row.date = *date;
  // Only the instant is kept, not the offset: a time of 10:00 at +02:00 is written as 08:00 in
  // UTC.
  row.created = created->instant;
  row.updated = updated->instant;
  return true;
}

void write_row(std::string& out, const RowText& row) {
  auto prefix = [](Place p) { return json::field_prefix<JournalEntry>(p); };
  auto text = [&](Place p) {
    out += prefix(p);
    if (row.text[p])
      json::append_string(out, *row.text[p]);
    else
      out += "null";
  };
  auto instant = [&](Place p, time::Instant t) {
    out += prefix(p);
    out += '"';
    time::append_rfc3339_z(out, t);  // digits and separators only: nothing to escape
    out += '"';
  };
  out += '{';
  text(kId);
  out += ',';
  out += prefix(kDate);
  json::append_string(out, time::format_date(row.date));
  out += ',';
  out += prefix(kItems);
  out += row.items;
  // These texts are written even when empty, as null, so each row has the same set of members.
  for (Place p : {kWouldBeGreatIf, kAffirmation, kGoodDeed, kLearned, kAmazing}) {
    out += ',';
    text(p);
  }
  out += ',';
  instant(kCreated, row.created);
  out += ',';
  instant(kUpdated, row.updated);
  out += '}';
}

}  // namespace

std::optional<std::string> journal_rows_answer(std::string_view body) {
  TextIn in(body);
  if (in.peek_ws() != '[' || !in.enter()) return std::nullopt;
  in.eat();
  std::string out;
  // The answer is about as long as the body: its blanks go, short dates grow.
  out.reserve(body.size() + body.size() / 16 + 16);
  out += '[';
  RowText row;
  bool first = true;
  for (;;) {
    auto more = in.seq_next(first);
    if (!more) return std::nullopt;
    if (!*more) break;
    if (!read_row(in, row)) return std::nullopt;
    if (out.size() > 1) out += ',';
    write_row(out, row);
  }
  in.leave();
  // Anything but blanks after the closing bracket refuses the whole body, even when every row was
  // fine. An empty array gets here too and gives "[]".
  if (!in.end_seq() || !in.end()) return std::nullopt;
  out += ']';
  return out;
}

Result<std::string> journal_listing_answer(std::string_view body) {
  // The partial output of a refused pass has been dropped by now, so the answer comes wholly from
  // one route or the other.
  if (auto answer = journal_rows_answer(body)) return std::move(*answer);
  HALVO_ASSIGN_OR_RETURN(auto rows, json::from_text<std::vector<JournalEntry>>(body));
  return json::to_text(rows);
}

}  // namespace halvo::lumen_day
