#pragma once
// The journal's listings (recent entries, a range of dates, a search) as the
// commands answer them: the JSON array of JournalEntry records, written as
// the record writer writes the rows the record reader reads from the REST
// body.
//
// The answer is written from the body in one pass: each row's fields are
// taken as they come (texts as views on the body where they hold no escape)
// and written in the record's order, blanks dropped, the date and the times
// in the record's forms, texts with the writer's escapes; no record and no
// list of records is built. A body the pass does not take (no array of
// objects, a field of another kind or missing, a key given twice, a date or
// time the record refuses) is read as records instead, which gives the
// same answer or the reader's error text.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::lumen_day {

// The answer written in one pass, or nullopt when the body is not in the
// form the pass takes.
std::optional<std::string> journal_rows_answer(std::string_view body);

// journal_rows_answer, else the rows read as records and written again; the
// reader's error text (with its position) when the body holds no rows.
Result<std::string> journal_listing_answer(std::string_view body);

}  // namespace halvo::lumen_day
