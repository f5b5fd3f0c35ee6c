// The outside services' settings: each from its row of the table unless the
// environment overlay names another, the same way for every service.
#include "platform/http/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/env/env.h"
#include "support/time/clock.h"

namespace halvo::http {
namespace {

using namespace std::chrono_literals;

TEST(OutsideServices, TheTableNamesEachServiceOnceWithItsAddressAndTimeLimit) {
  std::set<std::string_view> names;
  for (const auto& s : kServices) {
    EXPECT_TRUE(names.insert(s.name).second) << s.name << " twice";
    EXPECT_TRUE(std::all_of(s.name.begin(), s.name.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }))
        << s.name;
    EXPECT_GT(s.timeout, 0ms) << s.name;
    if (s.public_base_url.empty()) continue;
    EXPECT_TRUE(s.public_base_url.starts_with("https://")) << s.name;
    EXPECT_FALSE(s.public_base_url.ends_with('/')) << s.name;
  }
  EXPECT_TRUE(std::is_sorted(kServices.begin(), kServices.end(),
                             [](const Service& a, const Service& b) { return a.name < b.name; }));
}

TEST(OutsideServices, BaseUrlsComeFromTheEnvironmentOverlay) {
  EXPECT_EQ(base_url_env_name("oura"), "HALVO_OURA_BASE_URL");
  EXPECT_EQ(base_url_env_name("npm-registry"), "HALVO_NPM_REGISTRY_BASE_URL");
  EXPECT_EQ(timeout_env_name("npm_registry"), "HALVO_NPM_REGISTRY_TIMEOUT_MS");
  {
    env::ScopedOverride none("HALVO_OURA_BASE_URL", std::nullopt);
    EXPECT_EQ(base_url("oura"), "https://api.ouraring.com");
  }
  env::ScopedOverride set("HALVO_OURA_BASE_URL", "http://127.0.0.1:9");
  EXPECT_EQ(base_url("oura"), "http://127.0.0.1:9");
  env::ScopedOverride empty("HALVO_OURA_BASE_URL", "");
  EXPECT_EQ(base_url("oura"), "https://api.ouraring.com");
}

// Each client joins paths that start with a slash: an address given with
// slashes at its end loses them, whichever service it is for.
TEST(OutsideServices, BaseUrlsLoseTheSlashesAtTheirEnd) {
  struct Case {
    ServiceName service;
    const char* variable;
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"oura", "HALVO_OURA_BASE_URL", "http://127.0.0.1:9/api//", "http://127.0.0.1:9/api"},
      {"tuya", "HALVO_TUYA_BASE_URL", "http://127.0.0.1:9/", "http://127.0.0.1:9"},
      {"updater", "HALVO_UPDATER_BASE_URL", "http://127.0.0.1:9/releases/", "http://127.0.0.1:9/releases"},
      {"withings", "HALVO_WITHINGS_BASE_URL", "http://127.0.0.1:9", "http://127.0.0.1:9"},
  };
  for (const auto& c : cases) {
    env::ScopedOverride set(c.variable, c.given);
    EXPECT_EQ(base_url(c.service), c.expected) << c.variable;
    EXPECT_EQ(service_options(c.service).base_url, c.expected) << c.variable;
  }
}

// A room's stored address counts between the environment and the table, and
// is asked only when the environment names none.
TEST(OutsideServices, AStoredAddressCountsWhereTheEnvironmentNamesNone) {
  struct Case {
    std::optional<std::string> env, stored;
    std::string expected;
    bool asked;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "https://yzapi.yazio.com/v15", true},
      {std::nullopt, "", "https://yzapi.yazio.com/v15", true},
      {std::nullopt, "http://127.0.0.1:9/v15/", "http://127.0.0.1:9/v15", true},
      {"", "http://127.0.0.1:9/stored", "http://127.0.0.1:9/stored", true},
      {"http://127.0.0.1:8/env", "http://127.0.0.1:9/stored", "http://127.0.0.1:8/env", false},
  };
  for (const auto& c : cases) {
    env::ScopedOverride set("HALVO_YAZIO_BASE_URL", c.env);
    bool asked = false;
    EXPECT_EQ(base_url("yazio",
                       [&] {
                         asked = true;
                         return c.stored;
                       }),
              c.expected)
        << c.env.value_or("(unset)") << " / " << c.stored.value_or("(none)");
    EXPECT_EQ(asked, c.asked) << c.env.value_or("(unset)");
  }
}

TEST(OutsideServices, TimeLimitsComeFromTheEnvironmentOverlay) {
  struct Case {
    ServiceName service;
    const char* variable;
    std::chrono::milliseconds row;
  };
  const Case cases[] = {
      {"tuya", "HALVO_TUYA_TIMEOUT_MS", kDefaultTimeout},
      {"npm_registry", "HALVO_NPM_REGISTRY_TIMEOUT_MS", 10s},
  };
  for (const auto& c : cases) {
    {
      env::ScopedOverride none(c.variable, std::nullopt);
      EXPECT_EQ(timeout_setting(c.service), c.row) << c.variable;
    }
    for (std::string bad : {"", "0", "-5", "12x", "x"}) {
      env::ScopedOverride set(c.variable, bad);
      EXPECT_EQ(timeout_setting(c.service), c.row) << c.variable << "=" << bad;
    }
    env::ScopedOverride set(c.variable, "250");
    EXPECT_EQ(timeout_setting(c.service), 250ms) << c.variable;
  }
}

TEST(OutsideServices, OptionsCarryTheSettingsTheClientAndTheClock) {
  env::ScopedOverride address("HALVO_SWITCHBOT_BASE_URL", "http://127.0.0.1:9");
  env::ScopedOverride limit("HALVO_SWITCHBOT_TIMEOUT_MS", "1500");
  time::TestClock clock;
  const auto o = service_options("switchbot", clock);
  EXPECT_EQ(o.base_url, "http://127.0.0.1:9");
  EXPECT_EQ(o.timeout, 1500ms);
  EXPECT_EQ(o.http, default_client());
  EXPECT_EQ(o.clock, &clock);
  EXPECT_EQ(service_options("switchbot").clock, &time::system_clock());
}

}  // namespace
}  // namespace halvo::http
