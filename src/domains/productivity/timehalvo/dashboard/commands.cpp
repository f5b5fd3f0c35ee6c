// The rows of the dashboard's commands: calculate_shortfalls,
// plan_for_today_chunks, calculate_annual_on_track_factor and
// fetch_config_settings. None keeps anything between calls.
#include "config/planning_config.h"
#include "domains/productivity/timehalvo/dashboard/calculate_shortfalls.h"
#include "domains/productivity/timehalvo/dashboard/fetch_config_settings.h"
#include "domains/productivity/timehalvo/dashboard/on_track_factor.h"
#include "domains/productivity/timehalvo/dashboard/plan_today_chunks.h"
#include "domains/productivity/timehalvo/dashboard/register.h"
#include "domains/productivity/timehalvo/dashboard/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "shared/db/outside.h"
#include "support/result.h"

namespace halvo::dashboard {
namespace {

// Passes an error through unchanged and writes a success as JSON text, the form in which these
// handlers answer.
Result<std::string> value_answer(Result<json::Value> r) {
  HALVO_TRY(r);
  return json::write(*r);
}

}  // namespace

void register_dashboard_commands(shell::Dispatcher& d, const db::Outside& outside) {
  shell::Room room(d, kTimeBudget);
  // The handlers copy this pointer, not the cell, so the pool cell must outlive them.
  const db::PoolCell* c = &outside.pool();
  // The name list covers the arguments sent by the caller, in parameter order; the Outside
  // parameter is supplied by shell::handle and has no name there.
  room.async("calculate_shortfalls", shell::handle(outside, [c](const Outside& o, shell::App&) { return value_answer(compute_shortfalls(o, *c)); }, {"appHandle"}));
  room.async("calculate_annual_on_track_factor", shell::handle(outside, [c](const Outside& o, shell::App&) { return value_answer(compute_annual_on_track_factor(o, *c)); }, {"appHandle"}));
  room.async("fetch_config_settings", shell::handle([c](shell::App&) { return value_answer(fetch_config_settings(*c)); }, {"appHandle"}));
  // The shortfalls and today's hours come from the caller and are not computed again here. The
  // names are matched to the parameters by position, so both must change together, and "isweekend"
  // is spelled without a capital.
  room.async("plan_for_today_chunks", shell::handle([c](shell::App&, std::vector<chunks::ShortfallEntry> entries, bool is_weekend, double worked_today) -> Result<std::string> {
    // Loaded anew on each call, so changed settings apply to the next plan. A load error ends the
    // call before anything is planned.
    HALVO_ASSIGN_OR_RETURN(auto config, config::load_app_config(*c));
    // chunk_plan_text already yields text, so value_answer is not needed.
    return chunks::chunk_plan_text(
        chunks::plan_today_chunks(std::move(entries), is_weekend, config.settings, worked_today));
  }, {"appHandle", "chunks", "isweekend", "workedToday"}));
}

}  // namespace halvo::dashboard
