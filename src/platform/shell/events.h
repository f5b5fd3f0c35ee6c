#pragma once
// Named events pushed to the window. The payload is JSON text written by the
// caller; subscribers (the bridge, `halvo events`, tests) receive every event.
#include <functional>
#include <string>
#include <string_view>

namespace halvo::shell {

void emit(std::string_view event, std::string json_payload);

}  // namespace halvo::shell
