/*
 * Answers the journal commands. Dates arrive as text and pass through date_arg before the service
 * or a table function is called. Creating, updating, saving a half, the streak and the statistics
 * go through service methods, while row lookups, deletion and listings call table functions with
 * the service's client. Listings are returned as the text they already are; optional rows go
 * through answer_optional.
 */
#include "domains/productivity/lumen_day/commands/journal_handlers.h"

#include "platform/shell/answer.h"
#include "support/result.h"
#include "support/time/parse.h"

namespace halvo::lumen_day {
namespace {

// Puts the caller's context in front of the parse error, which is how a bad start and a bad end of
// a range are told apart.
Result<time::Date> date_arg(std::string_view text, std::string_view context) {
  auto d = time::parse_date(text);
  if (!d) return fail(d.error().context(std::string(context)));
  return *d;
}

template <class T>
Result<std::string> answer_optional(Result<std::optional<T>> r) {
  HALVO_TRY(r);
  // No row for the date is a success with an empty answer, kept apart from a failed lookup.
  return *r ? shell::answer(**r) : shell::answer();
}

}  // namespace

Result<std::string> create_journal_entry(shell::Managed<JournalService> service, std::string text) {
  HALVO_ASSIGN_OR_RETURN(auto date, date_arg(text, "Invalid date format: "));
  return shell::answer_result(service->create_entry(date));
}

Result<std::string> update_journal_entry(shell::Managed<JournalService> service, UpdateJournalEntryRequest request) {
  HALVO_TRY(service->update_entry(request));
  return shell::answer();
}

Result<std::string> delete_journal_entry(shell::Managed<JournalService> service, std::string id) {
  HALVO_TRY(delete_journal_row(service->client(), id));
  return shell::answer();
}

Result<std::string> get_journal_entry_by_date(shell::Managed<JournalService> service, std::string text) {
  HALVO_ASSIGN_OR_RETURN(auto date, date_arg(text, "Invalid date format: "));
  return answer_optional(get_journal_entry_row(service->client(), date));
}

Result<std::string> get_todays_journal_entry(shell::Managed<JournalService> service) {
  // UTC decides the day: for a user two hours ahead of it, 01:00 on the 5th is still 23:00 on the
  // 4th, so the entry of the 4th is read.
  return answer_optional(get_journal_entry_row(service->client(), time::today_utc(service->clock())));
}

Result<std::string> get_recent_journal_entries(shell::Managed<JournalService> service, std::uint64_t limit) {
  return get_recent_journal_listing(service->client(), limit);
}

Result<std::string> get_journal_entries_range(shell::Managed<JournalService> service, std::string start_text, std::string end_text) {
  // A bad start ends the command here, before the end date is parsed.
  HALVO_ASSIGN_OR_RETURN(auto start, date_arg(start_text, "Invalid start date format: "));
  HALVO_ASSIGN_OR_RETURN(auto end, date_arg(end_text, "Invalid end date format: "));
  return get_journal_range_listing(service->client(), start, end);
}

Result<std::string> search_journal_entries(shell::Managed<JournalService> service, std::string term) {
  return search_journal_listing(service->client(), term);
}

Result<std::string> get_journal_streak(shell::Managed<JournalService> service) {
  return shell::answer_result(service->count_streak());
}

Result<std::string> get_journal_stats(shell::Managed<JournalService> service) {
  return shell::answer_result(service->stats());
}

// A new pairing needs a Request whose `date` is text and a service method with exactly this
// signature, the parsed date first and the whole request second.
template <class Request, Status (JournalService::*Save)(time::Date, const Request&)>
Result<std::string> save_half(shell::Managed<JournalService> service, Request request) {
  HALVO_ASSIGN_OR_RETURN(auto date, date_arg(request.date, "Invalid date format: "));
  HALVO_TRY(((*service).*Save)(date, request));
  return shell::answer();
}

// Needed for linking: the template body is visible only in this file, while the command table
// takes the address of both instances from another one.
template Result<std::string> save_half<MorningScribingRequest, &JournalService::save_morning>(
    shell::Managed<JournalService>, MorningScribingRequest);
template Result<std::string> save_half<EveningReflectionRequest, &JournalService::save_evening>(
    shell::Managed<JournalService>, EveningReflectionRequest);

}  // namespace halvo::lumen_day
