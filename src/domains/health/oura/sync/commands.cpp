#include "domains/health/oura/register.h"

#include "domains/health/oura/subsystem.h"
#include "domains/health/oura/sync/day_store.h"
#include "domains/health/oura/sync/history_sync.h"
#include "domains/health/oura/sync/smart_sync.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "shared/db/outside.h"
#include "support/result.h"

namespace halvo::oura {

void register_oura_sync_commands(shell::Dispatcher& d, const db::Outside& outside) {
  shell::Room room(d, kOuraSync);
  room.async("sync_oura_data", shell::handle(outside, [](const Outside& o, shell::App&) -> Result<std::string> {
    HALVO_ASSIGN_OR_RETURN(auto status, sync_oura_day(time::today_utc(o.time()), o));
    return sync_status_json(status);
  }, {"app"}));
  room.async("sync_oura_history", shell::handle(outside, [](const Outside& o, shell::App&, std::optional<std::string> start, std::optional<std::string> end) -> Result<std::string> {
    HALVO_ASSIGN_OR_RETURN(auto status, sync_oura_history(start, end, o, [&o](Date day) { return sync_oura_day(day, o); }));
    return sync_status_json(status);
  }, {"app", "start", "end"}));
  room.async("sync_oura_smart", shell::handle(outside, [](const db::Outside& o, shell::App&, std::optional<std::string> mode) -> Result<std::string> {
    HALVO_ASSIGN_OR_RETURN(auto text, run_smart_oura_sync(mode, o, [&o](Date day) { return sync_oura_day_outcome(day, o); }));
    return json::quote(text);
  }, {"app", "mode"}));
  room.async("save_oura_entry", shell::handle(outside, [](const Outside& o, shell::App&, DailyOuraRecord entry) -> Result<std::string> {
    HALVO_TRY(upsert_oura_entry(entry, o));
    return std::string("null");
  }, {"app", "entry"}));
}

}  // namespace halvo::oura
