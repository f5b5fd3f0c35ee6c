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

void register_oura_sync_commands(shell::Dispatcher& d, const Outside& outside) {
  const time::Clock& clock = outside.time();
  shell::Room room(d, kOuraSync);
  const time::Clock* c = &clock;
  room.async("sync_oura_data", shell::handle([c](shell::App&) -> Result<std::string> {
    auto status = sync_oura_day(time::today_utc(*c), *c);
    HALVO_TRY(std::move(status));
    return sync_status_json(*status);
  }, {"app"}));
  room.async("sync_oura_history", shell::handle([c](shell::App&, std::optional<std::string> start, std::optional<std::string> end) -> Result<std::string> {
    auto status = sync_oura_history(start, end, *c, *http::default_client(),
                                    [c](Date day) { return sync_oura_day(day, *c); });
    HALVO_TRY(std::move(status));
    return sync_status_json(*status);
  }, {"app", "start", "end"}));
  room.async("sync_oura_smart", shell::handle([c](shell::App&, std::optional<std::string> mode) -> Result<std::string> {
    auto client = http::default_client();
    auto text = run_smart_oura_sync(mode, *c, *client,
                                    [c, client](Date day) { return sync_oura_day_outcome(day, *c, *client); });
    HALVO_TRY(std::move(text));
    return json::quote(*text);
  }, {"app", "mode"}));
  room.async("save_oura_entry", shell::handle([](shell::App&, DailyOuraRecord entry) -> Result<std::string> {
    HALVO_TRY(upsert_oura_entry(entry, *http::default_client()));
    return std::string("null");
  }, {"app", "entry"}));
}

}  // namespace halvo::oura
