#include "platform/shell/room.h"

#include "platform/shell/dispatcher.h"

namespace halvo::shell {

void Room::async(std::string_view name, std::initializer_list<ParamEntry> params, Handler handler, Lane lane) {
  dispatcher_.add({name, subsystem_, Mode::Async, params, std::move(handler), lane});
}

void Room::sync(std::string_view name, std::initializer_list<ParamEntry> params, Handler handler) {
  dispatcher_.add({name, subsystem_, Mode::Sync, params, std::move(handler), Lane::shared});
}

}  // namespace halvo::shell
