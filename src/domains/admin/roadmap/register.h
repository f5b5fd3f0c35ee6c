#pragma once
// The roadmap commands over the hosted tables roadmap_modules and
// roadmap_items: one REST request per call, with the connection settings read
// anew; failures answer German texts.
#include "platform/shell/dispatcher.h"

namespace halvo::roadmap {

void register_roadmap_commands(shell::Dispatcher& dispatcher);

}  // namespace halvo::roadmap
