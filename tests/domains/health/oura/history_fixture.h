#pragma once
// The Oura sync parts plus the history commands bound on a dispatcher of their own.
#include <string>

#include "domains/health/oura/history/commands.h"
#include "oura_sync_fixture.h"
#include "platform/shell/dispatcher.h"
#include "support/time/clock.h"

namespace halvo::oura {

class OuraHistoryTest : public OuraSyncTest {
 protected:
  void SetUp() override {
    OuraSyncTest::SetUp();
    if (IsSkipped()) return;
    register_oura_history_commands(dispatcher_, clock_);
  }
  Result<std::string> invoke(const std::string& name, json::Value args = json::Value::object()) {
    return dispatcher_.invoke(name, shell::Payload::json(std::move(args)));
  }
  auto rest_gets() {
    std::vector<std::decay_t<decltype(rest_->server().requests().front())>> out;
    for (auto& r : rest_->server().requests())
      if (r.method == "GET") out.push_back(r);
    return out;
  }

  time::TestClock clock_{time::system_clock().now()};
  shell::App app_;
  shell::Dispatcher dispatcher_{app_};
};

}  // namespace halvo::oura
