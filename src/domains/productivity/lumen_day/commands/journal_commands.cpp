// The journal commands over the shared journal service (`journalService`).
#include "domains/productivity/lumen_day/register.h"
#include "domains/productivity/lumen_day/core/journal_service.h"
#include "domains/productivity/lumen_day/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"
#include "support/time/parse.h"

namespace halvo::lumen_day {
namespace {

using shell::Arg;
using shell::Call;
using shell::State;

// The context goes in front of the parser's reason and tells the caller which date was bad: the
// range command passes one wording for the start and another for the end.
Result<time::Date> date_arg(std::string_view text, std::string_view context) {
  auto d = time::parse_date(text);
  if (!d) return fail(std::string(context) + d.error());
  return *d;
}

// Keeps three outcomes apart: a failed lookup stays a failure, a missing row becomes an answer
// without a value, and a found row is answered as its value.
template <class T>
Result<std::string> answer_optional(Result<std::optional<T>> r) {
  HALVO_TRY(std::move(r));
  return *r ? shell::answer(**r) : shell::answer();
}

Result<std::string> create_journal_entry(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<std::string>{"date"});
  HALVO_TRY(args);
  // The bindings refer into args, which therefore has to stay alive until the handler ends.
  auto& [service, text] = *args;
  // Parsed before the service is called, so a bad date creates no entry.
  auto date = date_arg(text, "Invalid date format: ");
  HALVO_TRY(date);
  return shell::answer_result(service->create_entry(*date));
}

Result<std::string> update_journal_entry(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<UpdateJournalEntryRequest>{"request"});
  HALVO_TRY(args);
  auto& [service, request] = *args;
  HALVO_TRY(service->update_entry(request));
  return shell::answer();
}

Result<std::string> delete_journal_entry(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<std::string>{"id"});
  HALVO_TRY(args);
  auto& [service, id] = *args;
  // Calls the table function directly; the service only lends its client.
  HALVO_TRY(delete_journal_row(service->client(), id));
  return shell::answer();
}

Result<std::string> get_journal_entry_by_date(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<std::string>{"date"});
  HALVO_TRY(args);
  auto& [service, text] = *args;
  auto date = date_arg(text, "Invalid date format: ");
  HALVO_TRY(date);
  return answer_optional(get_journal_entry_row(service->client(), *date));
}

Result<std::string> get_todays_journal_entry(Call& call) {
  auto service = call.state<JournalService>("journalService");
  HALVO_TRY(service);
  // Today is the UTC date of the service's clock, not the user's local day: at 20:00 in a zone
  // five hours behind UTC it is already 01:00 of the next day, and that next day's entry is looked
  // up.
  return answer_optional(get_journal_entry_row((*service)->client(), time::today_utc((*service)->clock())));
}

Result<std::string> get_recent_journal_entries(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<std::uint64_t>{"limit"});
  HALVO_TRY(args);
  auto& [service, limit] = *args;
  // The listing is already a Result holding text, so it is returned without answer_result; the
  // range and the search below do the same.
  return get_recent_journal_listing(service->client(), limit);
}

Result<std::string> get_journal_entries_range(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<std::string>{"startDate"},
                        Arg<std::string>{"endDate"});
  HALVO_TRY(args);
  auto& [service, start_text, end_text] = *args;
  // The start is checked before the end, so with two bad dates the caller hears about the start.
  // Which of the two is earlier is not compared here.
  auto start = date_arg(start_text, "Invalid start date format: ");
  HALVO_TRY(start);
  auto end = date_arg(end_text, "Invalid end date format: ");
  HALVO_TRY(end);
  return get_journal_range_listing(service->client(), *start, *end);
}

Result<std::string> search_journal_entries(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<std::string>{"searchTerm"});
  HALVO_TRY(args);
  auto& [service, term] = *args;
  return search_journal_listing(service->client(), term);
}

Result<std::string> get_journal_streak(Call& call) {
  auto service = call.state<JournalService>("journalService");
  HALVO_TRY(service);
  return shell::answer_result((*service)->count_streak());
}

Result<std::string> get_journal_stats(Call& call) {
  auto service = call.state<JournalService>("journalService");
  HALVO_TRY(service);
  return shell::answer_result((*service)->stats());
}

// Holds the steps shared by the morning and the evening save. Save is a template argument, so each
// instance calls one fixed service method; Request must be the type that method takes and must
// carry its date as text.
template <class Request, Status (JournalService::*Save)(time::Date, const Request&)>
Result<std::string> save_half(Call& call) {
  auto args = call.read(State<JournalService>{"journalService"}, Arg<Request>{"request"});
  HALVO_TRY(args);
  auto& [service, request] = *args;
  auto date = date_arg(request.date, "Invalid date format: ");
  HALVO_TRY(date);
  // The parentheses around the member access are required: a call binds tighter than .*, so
  // without them the arguments would be applied to Save itself.
  HALVO_TRY(((*service).*Save)(*date, request));
  return shell::answer();
}

}  // namespace

// The names in braces repeat the ones the handlers pass to State and Arg. Both places have to be
// changed together, since the handlers read by name.
void register_journal_commands(shell::Dispatcher& d) {
  shell::Room room(d, kJournalAndMedia);
  using namespace shell::params;
  room.async("create_journal_entry", {state("journalService"), arg("date")}, create_journal_entry);
  room.async("update_journal_entry", {state("journalService"), arg("request")}, update_journal_entry);
  room.async("delete_journal_entry", {state("journalService"), arg("id")}, delete_journal_entry);
  room.async("get_journal_entry_by_date", {state("journalService"), arg("date")}, get_journal_entry_by_date);
  room.async("get_todays_journal_entry", {state("journalService")}, get_todays_journal_entry);
  room.async("get_recent_journal_entries", {state("journalService"), arg("limit")}, get_recent_journal_entries);
  room.async("get_journal_entries_range", {state("journalService"), arg("startDate"), arg("endDate")}, get_journal_entries_range);
  room.async("search_journal_entries", {state("journalService"), arg("searchTerm")}, search_journal_entries);
  room.async("get_journal_streak", {state("journalService")}, get_journal_streak);
  room.async("get_journal_stats", {state("journalService")}, get_journal_stats);
  // Both saves call their argument `request`; the template arguments decide how it is decoded and
  // which half of the entry is saved.
  room.async("save_morning_scribing", {state("journalService"), arg("request")}, save_half<MorningScribingRequest, &JournalService::save_morning>);
  room.async("save_evening_reflection", {state("journalService"), arg("request")}, save_half<EveningReflectionRequest, &JournalService::save_evening>);
}

}  // namespace halvo::lumen_day
