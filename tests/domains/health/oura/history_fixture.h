/*
 * Lets a test invoke the Oura history commands against the local REST server and then read back
 * the GET requests that reached it.
 */
#pragma once
// The Oura sync parts plus the history commands bound on a dispatcher of their own.
#include <string>

#include "domains/health/oura/register.h"
#include "oura_sync_fixture.h"
#include "support/time/clock.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/outside.h"

namespace halvo::oura {

class OuraHistoryTest : public OuraSyncTest {
 protected:
  void SetUp() override {
    OuraSyncTest::SetUp();
    // A skip in the base set-up returns only from that function, so without this check the binding
    // would go on with a fixture that was never fully set up.
    if (IsSkipped()) return;
    commands_.bind([this](shell::Dispatcher& d) { register_oura_history_commands(d, test::db_outside(test::process_outside().with_clock(clock_))); });
  }
  auto rest_gets() {
    std::vector<std::decay_t<decltype(rest_->server().requests().front())>> out;
    for (auto& r : rest_->server().requests())
      if (r.method == "GET") out.push_back(r);
    return out;
  }

  time::TestClock clock_{time::system_clock().now()};
  halvo::test::CommandHarness commands_;
};

}  // namespace halvo::oura
