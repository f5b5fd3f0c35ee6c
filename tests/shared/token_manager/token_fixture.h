#pragma once
// A fresh data folder (HALVO_DATA_DIR) and a fixed clock for token tests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/env/env.h"
#include "shared/token_manager/token_clock.h"
#include "support/json/value.h"
#include "support/time/clock.h"
#include "testkit/temp.h"

namespace halvo::test {

inline constexpr std::int64_t kNow = 1'700'000'000;

class TokenTest : public ::testing::Test {
 protected:
  TokenTest()
      : data_env_("HALVO_DATA_DIR", dir_.str()),
        base_env_("HALVO_WITHINGS_BASE_URL", std::nullopt),
        clock_(time::Instant{std::chrono::seconds(kNow)} + std::chrono::milliseconds(700)) {}
  void SetUp() override { token_manager::set_token_clock(&clock_); }
  void TearDown() override { token_manager::set_token_clock(nullptr); }

  std::filesystem::path config_file() const { return dir_ / "halvo_oauth_config.json"; }
  std::filesystem::path token_file() const { return dir_ / "halvo_oauth_tokens.json"; }
  json::Value read_json(const std::filesystem::path& p) const { return json::Value::parse(read_file(p)); }

  // Makes the next save of that store file fail: a folder takes the file's place.
  void block_saves(const std::filesystem::path& p) const {
    std::filesystem::remove(p);
    std::filesystem::create_directory(p);
    std::filesystem::create_directory(p / "x");  // not empty, so a rename cannot replace it
  }

  TempDir dir_;
  env::ScopedOverride data_env_;
  env::ScopedOverride base_env_;
  time::TestClock clock_;
};

}  // namespace halvo::test
