#pragma once
// The outside world a test builds a room with. test::outside() is made of
// fakes: fixed settings that name nothing (FixedSettings, no process
// environment read), an HTTP client that refuses every request as a closed
// port does (RefusedClient), and a test clock standing at kTestNow; only the
// process runner is the real one, since the tests run real git and tools. A
// test that talks to a loopback server says so, with the real client and the
// settings that point the room there:
//   test::FixedSettings settings{{"HALVO_SWITCHBOT_BASE_URL", server.base_url()}};
//   auto outside = test::loopback_outside(settings);
// or test::outside().with_http(...).with_settings(...).with_clock(...) for any
// other part. A room that keeps data in the database gets a db::Outside
// (shared/db/outside.h) over one of these and its pool cell.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env/settings.h"
#include "platform/http/http.h"
#include "platform/outside/outside.h"
#include "platform/process/process.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/time/calendar.h"
#include "support/time/clock.h"

namespace halvo::test {

// Settings from a table: a name not in it is not set.
class FixedSettings final : public env::Settings {
 public:
  FixedSettings() = default;
  FixedSettings(std::initializer_list<std::pair<const std::string, std::string>> values) : values_(values) {}
  void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }
  std::optional<std::string> get(std::string_view name) const override {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

// Answers every request as the real client answers one to a closed loopback
// port: the connection refused, of kind Unavailable (the request never went out).
class RefusedClient final : public http::Client {
 public:
  Result<http::Response> send(const http::Request& request) override {
    return fail(ErrorKind::Unavailable,
                "error sending request for url (" + text::quoted_start(request.url) +
                    "): error trying to connect: tcp connect error: Connection refused (os error 111)");
  }
};

// Where test::outside()'s clock stands: a present-day instant, so that dates read from it
// look like the dates a room sees (2025-01-15T12:00:00Z).
inline time::Instant test_now() { return time::from_unix_seconds(1736942400); }

// Settings that name nothing.
inline const FixedSettings& no_settings() {
  static const FixedSettings none;
  return none;
}

inline Outside outside() {
  static const time::TestClock clock(test_now());
  static const std::shared_ptr<http::Client> refused = std::make_shared<RefusedClient>();
  return Outside(refused, process::system_runner(), no_settings(), clock);
}

// test::outside() with the process's real HTTP client and `settings` (kept alive by the
// test): for a test whose room talks to loopback servers, named in its settings or in
// the stored connection settings.
inline Outside loopback_outside(const env::Settings& settings = no_settings()) {
  return outside().with_http(http::default_client()).with_settings(settings);
}

// The real parts, as the application has them (system_outside()): the process's
// HTTP client, settings and clock. Only for tests that point a room at loopback
// servers or shorten its time limits through HALVO_* environment overrides, or
// that need the wall clock; a new test names its settings in a FixedSettings.
inline Outside process_outside() { return system_outside(); }

}  // namespace halvo::test
