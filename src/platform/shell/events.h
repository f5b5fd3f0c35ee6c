#pragma once
// Named events pushed to the window. The payload is JSON text written by the
// caller; every subscriber (the bridge, `halvo events`, tests) receives every
// event in the order it was emitted.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace halvo::shell {

struct Event {
  std::string name;
  std::string payload;  // JSON text
};

using EventListener = std::function<void(const Event&)>;

// Delivers the event to every subscriber. Never throws and never fails the caller.
void emit(std::string_view event, std::string json_payload);

// Returns a token for unsubscribe().
std::uint64_t subscribe(EventListener listener);
void unsubscribe(std::uint64_t token);

}  // namespace halvo::shell
