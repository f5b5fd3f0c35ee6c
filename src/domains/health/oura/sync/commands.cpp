#include "domains/health/oura/register.h"

#include "domains/health/oura/subsystem.h"
#include "domains/health/oura/sync/day_store.h"
#include "domains/health/oura/sync/history_sync.h"
#include "domains/health/oura/sync/smart_sync.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "support/result.h"

namespace halvo::oura {

void register_oura_sync_commands(shell::Dispatcher& d, const time::Clock& clock) {
  shell::Room room(d, kOuraSync);
  using namespace shell::params;
  const time::Clock* c = &clock;
  room.async("sync_oura_data", {app_handle("app")}, [c](shell::Call&) -> Result<std::string> {
    auto status = sync_oura_day(time::today_utc(*c), *c);
    HALVO_TRY(std::move(status));
    return sync_status_json(*status);
  });
  room.async("sync_oura_history", {app_handle("app"), opt("start"), opt("end")}, [c](shell::Call& call) -> Result<std::string> {
    auto start = call.opt<std::string>("start");
    HALVO_TRY(std::move(start));
    auto end = call.opt<std::string>("end");
    HALVO_TRY(std::move(end));
    auto status = sync_oura_history(*start, *end, *c, *http::default_client(),
                                    [c](Date day) { return sync_oura_day(day, *c); });
    HALVO_TRY(std::move(status));
    return sync_status_json(*status);
  });
  room.async("sync_oura_smart", {app_handle("app"), opt("mode")}, [c](shell::Call& call) -> Result<std::string> {
    auto mode = call.opt<std::string>("mode");
    HALVO_TRY(std::move(mode));
    auto client = http::default_client();
    auto text = run_smart_oura_sync(*mode, *c, *client,
                                    [c, client](Date day) { return sync_oura_day_outcome(day, *c, *client); });
    HALVO_TRY(std::move(text));
    return json::quote(*text);
  });
  room.async("save_oura_entry", {app_handle("app"), arg("entry")}, [](shell::Call& call) -> Result<std::string> {
    auto entry = call.arg<DailyOuraRecord>("entry");
    HALVO_TRY(std::move(entry));
    HALVO_TRY(upsert_oura_entry(*entry, *http::default_client()));
    return std::string("null");
  });
}

}  // namespace halvo::oura
