/*
 * Binds the tracking-gap commands and the dashboard's impact preview to the dispatcher. Commands
 * that need shortfalls get a ShortfallSource, a callable that runs the dashboard computation when
 * asked, and wrap it with read_once inside the handler. The others work from the pool and clock or
 * from the request alone. Results leave through value_answer as JSON text or as the unchanged
 * error.
 */
#include "domains/productivity/timehalvo/gaps/register.h"

#include "domains/productivity/timehalvo/dashboard/calculate_shortfalls.h"
#include "domains/productivity/timehalvo/dashboard/subsystem.h"
#include "domains/productivity/timehalvo/gaps/gap_detection.h"
#include "domains/productivity/timehalvo/gaps/gap_previews.h"
#include "domains/productivity/timehalvo/gaps/gap_storage.h"
#include "domains/productivity/timehalvo/gaps/shortfall_impact.h"
#include "domains/productivity/timehalvo/gaps/subsystem.h"
#include "domains/productivity/timehalvo/gaps/tracking_status.h"
#include "platform/outside/outside.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/shell/room.h"
#include "shared/db/outside.h"
#include "support/result.h"

namespace halvo::gaps {
namespace {

Result<std::string> value_answer(Result<json::Value> r) {
  HALVO_TRY(r);
  return json::write(*r);
}

// A handler of the application handle and `request` as T that answers body(request).
template <class T, class Body>
auto with_request(Body body) {
  // The body is copied into the handler because the handler outlives this call. T cannot be
  // deduced from the body, so each use names it. The application handle is unused but takes the
  // first place, matching "appHandle" in the name lists.
  return [body](shell::App&, T request) -> Result<std::string> { return value_answer(body(request)); };
}

}  // namespace

void register_gap_commands(shell::Dispatcher& d, const db::Outside& outside) {
  shell::Room room(d, kTrackingGaps);
  // A second room on the same dispatcher, so that the impact preview is listed under the
  // dashboard's subsystem.
  shell::Room dashboard_room(d, dashboard::kTimeBudget);
  // Sources and handlers copy this pointer, so the pool cell must outlive the registered commands.
  const db::PoolCell* c = &outside.pool();
  // The gap tools plan against the shortfalls as computed with the configuration over SQL;
  // the dashboard's impact preview against its own computation. Each call reads them once
  // (read_once), however often it computes from them.
  // Each source keeps its own copy of the room's outside world.
  const ShortfallSource with_config = [outside, c] { return dashboard::compute_shortfalls_with_config(outside, *c); };
  // Both sources end in the same computation, since compute_shortfalls_with_config forwards to
  // compute_shortfalls.
  const ShortfallSource dashboard_source = [outside, c] { return dashboard::compute_shortfalls(outside, *c); };

  // Detection and the status command below take no request and no shortfalls, just the pool and
  // the clock; hence no argument names.
  room.async("auto_detect_tracking_gaps", shell::handle(outside, [c](const Outside& o) { return value_answer(detect_tracking_gap(*c, o.time())); }));
  room.async("debug_tracking_status", shell::handle(outside, [c](const Outside& o) { return value_answer(debug_tracking_status(*c, o.time())); }));
  // read_once is applied per call, inside the handler. Wrapped at registration instead, one
  // wrapper would be shared by all calls.
  room.async("preview_tracking_gaps", shell::handle(with_request<FillGapsRequest>([with_config](const FillGapsRequest& r) {
           return preview_tracking_gaps(r, read_once(with_config));
         }), {"appHandle", "request"}));
  // Takes the same request type and source as the preview, but also the pool.
  room.async("execute_tracking_gaps", shell::handle(with_request<FillGapsRequest>([c, with_config](const FillGapsRequest& r) {
           return execute_tracking_gaps(*c, r, read_once(with_config));
         }), {"appHandle", "request"}));
  room.async("preview_tracking_gaps_with_suggestions", shell::handle(with_request<EnhancedGapsRequest>(
                 [with_config](const EnhancedGapsRequest& r) { return compute_tracking_gaps(r, read_once(with_config)); }), {"appHandle", "request"}));
  // Captures nothing: this preview is built from the request alone, without shortfalls or pool.
  room.async("preview_detailed_tracking_gaps", shell::handle(with_request<DetailedGapsRequest>([](const DetailedGapsRequest& r) {
           return build_detailed_gap_preview(r);
         }), {"appHandle", "request"}));
  // Registered in dashboard_room, unlike the commands above, and fed from dashboard_source.
  dashboard_room.async("preview_shortfall_impact", shell::handle(with_request<FillGapsRequest>([dashboard_source](const FillGapsRequest& r) {
           return compute_shortfall_impact(r, read_once(dashboard_source));
         }), {"appHandle", "request"}));
}

}  // namespace halvo::gaps
