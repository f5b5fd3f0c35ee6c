#pragma once
// Token events to the window: each TokenEvent of a forwarded manager becomes
// the event "token-event" with the payload
//   {"event":<the event's JSON form>,"provider":"withings","timestamp":<Unix seconds>}
// (keys in ascending byte order).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/token_manager/token_manager.h"
#include "shared/token_manager/token_status.h"

namespace halvo::token_manager {

inline constexpr std::string_view kTokenEventName = "token-event";

std::string token_event_payload(std::string_view provider, const TokenEvent& event, std::int64_t timestamp);

// Emits one event as "token-event", stamped with the provider and the current time.
// Never fails; an emit that goes nowhere is dropped.
void forward_token_event(std::string_view provider, TokenEvent event);

// The process keeps at most one forwarding per provider. When none runs for
// `provider`, one is started on a thread of its own: it owns `manager` and runs
// its listen_token_events with forward_token_event until the manager's channel
// closes or its receiver falls behind; answers true. When one runs already,
// `manager` is dropped and false answered. The forwardings own their threads:
// one that stopped by itself is joined by the next start, the others by
// end_token_forwardings.
bool start_forwarding(std::string provider, TokenManager manager);

// The close-down step: closes the channel of every running forwarding, so
// that each forwards what its channel still holds and stops, and waits for
// every forwarding thread to end. A start after it begins a new forwarding.
void end_token_forwardings();

// Sends `event` on the channel of the manager held by the running forwarding of
// `provider`, so that it reaches the window. False when no forwarding runs.
bool publish_token_event(std::string_view provider, TokenEvent event);

// How many forwardings run.
std::size_t running_forwardings();

}  // namespace halvo::token_manager
