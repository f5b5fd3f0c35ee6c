/*
 * Writes and reads one member of the settings store, and wraps both as command answers in JSON
 * text. The store is opened anew on every call, so nothing is kept here in between. Text that is
 * no date is not refused on saving; the next read reports it.
 */
#include "config/birthdate.h"

#include "platform/store/store.h"
#include "support/json/value.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::config {

Status save_birthdate(const std::string& date) {
  HALVO_ASSIGN_OR_RETURN(auto s, store::Store::open(kUserSettingsFile));
  return s->set_and_save("birthdate", date);
}

Result<std::optional<time::Date>> read_birthdate() {
  HALVO_ASSIGN_OR_RETURN(auto s, store::Store::open(kUserSettingsFile));
  auto v = s->get("birthdate");
  if (!v || !v->is_string()) return std::optional<time::Date>();
  auto d = time::parse_date(v->get_ref<const std::string&>(), "%Y-%m-%d");
  if (!d) return fail(d.error().context("Invalid date format: "));
  return std::optional<time::Date>(*d);
}

Result<std::string> save_birthdate_cmd(const std::string& date) {
  HALVO_TRY(save_birthdate(date));
  return std::string("null");
}

Result<std::string> get_birthdate_cmd() {
  HALVO_ASSIGN_OR_RETURN(auto d, read_birthdate());
  // No stored date is a successful answer, the bare word null, whereas a date comes back in
  // quotes.
  if (!d) return std::string("null");
  return json::Value(time::format_date(*d)).dump();
}

}  // namespace halvo::config
