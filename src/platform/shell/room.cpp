#include "platform/shell/room.h"

#include "platform/shell/dispatcher.h"

namespace halvo::shell {

void Room::async(std::string_view name, std::initializer_list<ParamEntry> params, Handler handler, Lane lane) {
  dispatcher_.add({name, subsystem_, Mode::Async, params, std::move(handler), lane});
}

void Room::sync(std::string_view name, std::initializer_list<ParamEntry> params, Handler handler) {
  dispatcher_.add({name, subsystem_, Mode::Sync, params, std::move(handler), Lane::shared});
}

void Room::async(Key name, Bound bound, Lane lane) {
  dispatcher_.add({name.text(), subsystem_, Mode::Async, std::move(bound.params), std::move(bound.handler), lane});
}

void Room::sync(Key name, Bound bound) {
  dispatcher_.add({name.text(), subsystem_, Mode::Sync, std::move(bound.params), std::move(bound.handler), Lane::shared});
}

}  // namespace halvo::shell
