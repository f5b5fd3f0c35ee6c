#pragma once
// The journal commands over the shared journal service (`journalService`).
// Dates are read as "%Y-%m-%d"; a bad one fails with "Invalid date format: ",
// "Invalid start date format: " or "Invalid end date format: " + the reason.
#include <cstdint>
#include <string>

#include "domains/productivity/lumen_day/core/journal_service.h"
#include "platform/shell/handle.h"
#include "support/result.h"

namespace halvo::lumen_day {

Result<std::string> create_journal_entry(shell::Managed<JournalService> service, std::string text);
Result<std::string> update_journal_entry(shell::Managed<JournalService> service, UpdateJournalEntryRequest request);
Result<std::string> delete_journal_entry(shell::Managed<JournalService> service, std::string id);
Result<std::string> get_journal_entry_by_date(shell::Managed<JournalService> service, std::string text);
Result<std::string> get_todays_journal_entry(shell::Managed<JournalService> service);
Result<std::string> get_recent_journal_entries(shell::Managed<JournalService> service, std::uint64_t limit);
Result<std::string> get_journal_entries_range(shell::Managed<JournalService> service, std::string start_text,
                                              std::string end_text);
Result<std::string> search_journal_entries(shell::Managed<JournalService> service, std::string term);
Result<std::string> get_journal_streak(shell::Managed<JournalService> service);
Result<std::string> get_journal_stats(shell::Managed<JournalService> service);

// One half of the day's entry (the morning scribing, the evening reflection)
// saved through `Save`; made for those two.
template <class Request, Status (JournalService::*Save)(time::Date, const Request&)>
Result<std::string> save_half(shell::Managed<JournalService> service, Request request);

}  // namespace halvo::lumen_day
