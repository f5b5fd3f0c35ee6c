/*
 * Runs the token manager against real files in a temporary data folder: settings and tokens go in
 * as JSON, come back through get_token_manager or load_provider_config, and are checked both
 * through the manager and by parsing the files again. The fixture fixes the token clock, so expiry
 * times are written as offsets from kNow. Files prepared by hand must exist before the first
 * manager or load of a test, because a store file stays in memory once read; later changes go
 * through the store handle. Several tests pair a refused operation with a check that file and
 * memory kept their former content.
 */
#include "shared/token_manager/token_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include "domains/logging/log.h"
#include "domains/logging/services/log_store.h"
#include "shared/token_manager/token_fixture.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

using namespace halvo;
using namespace halvo::token_manager;
using halvo::test::kNow;
using J = json::Value;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class TokenManagerTest : public test::TokenTest {
 protected:
  // Each call goes through get_token_manager again, so a second call shows what a newly obtained
  // manager sees in the store. EXPECT is used because the ASSERT macros return void and do not
  // compile in a function that returns a value.
  TokenManager manager() {
    auto m = get_token_manager(test::outside());
    EXPECT_THAT(m, IsOk());
    return std::move(*m);
  }
  // Replaces the whole settings file, so the given entry is the sole one in it. Call this before
  // anything in the test opens the settings store.
  void write_config(const J& entry) const {
    dir_.write("halvo_oauth_config.json", J{{"provider:withings", entry}}.dump());
  }
  // A complete entry that reads without error; tests erase one field to get a broken one. The
  // secret has a distinctive text so that a log can be searched for it.
  static J stored_entry(std::string storage_key = "tokens:withings") {
    return J{{"name", "withings"},         {"client_id", "cid"}, {"client_secret", "s3cr3t-value"},
             {"token_url", "https://x/t"}, {"scope", nullptr},   {"storage_key", std::move(storage_key)}};
  }
  // The lifetime of 3600 stays the same whatever expires_at is, so status tests depend on the
  // absolute time alone. The access token "acc" is what a Valid status is expected to carry.
  static OAuthTokens tokens(std::int64_t expires_at, std::optional<std::int64_t> refresh_at = std::nullopt) {
    return OAuthTokens{"acc", "ref", 3600, expires_at, refresh_at};
  }
};

TEST_F(TokenManagerTest, FreshInstallationWritesTheDefaultConfiguration) {
  auto m = manager();
  EXPECT_EQ(m.config(), default_provider_config(test::FixedSettings{}));
  EXPECT_EQ(m.config().token_url, "https://wbsapi.withings.net/v2/oauth2");
  J file = read_json(config_file());
  EXPECT_EQ(file["provider:withings"], J::parse(R"({"name":"withings","client_id":"your_withings_client_id",
      "client_secret":"your_withings_client_secret","token_url":"https://wbsapi.withings.net/v2/oauth2",
      "scope":"user.metrics","storage_key":"tokens:withings"})"));
  // The file holds the client secret, so its owner alone may read and write it. The mask drops the
  // set-id and sticky bits before the comparison.
  EXPECT_EQ((std::filesystem::status(config_file()).permissions() & std::filesystem::perms::all),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The direct text keeps the order of the fields while a parsed value sorts its keys, so the text
  // is parsed and dumped again before comparing. The next check pins the unsorted order by its
  // first 25 characters.
  EXPECT_EQ(J::parse(json::to_text(m.config())).dump(), file["provider:withings"].dump());
  EXPECT_EQ(json::to_text(m.config()).substr(0, 25), R"({"name":"withings","clien)");
}

TEST_F(TokenManagerTest, DefaultTokenEndpointFollowsTheBaseAddressSetting) {
  const test::FixedSettings settings{{"HALVO_WITHINGS_BASE_URL", "http://127.0.0.1:8099/"}};
  // The base address ends in a slash and the path begins with one; the joined address must hold
  // just one of them.
  EXPECT_EQ(default_provider_config(settings).token_url, "http://127.0.0.1:8099/v2/oauth2");
  // A fresh installation writes the default as the room's settings give it, whatever the
  // process environment says.
  env::ScopedOverride elsewhere("HALVO_WITHINGS_BASE_URL", "http://127.0.0.1:9/");
  auto m = get_token_manager(test::outside().with_settings(settings));
  ASSERT_THAT(m, IsOk());
  EXPECT_EQ(m->config().token_url, "http://127.0.0.1:8099/v2/oauth2");
  EXPECT_EQ(read_json(config_file())["provider:withings"]["token_url"], "http://127.0.0.1:8099/v2/oauth2");
}

TEST_F(TokenManagerTest, StoredConfigurationIsUsedWithItsOwnStorageKey) {
  write_config(stored_entry("tokens:other"));
  auto m = manager();
  EXPECT_EQ(m.config().client_id, "cid");
  EXPECT_EQ(m.config().scope, std::nullopt);
  ASSERT_TRUE(m.save_tokens(tokens(kNow + 600)));
  // Tokens are filed under the entry's storage_key, not under a key built from the provider's
  // name, hence the check that "tokens:withings" is absent.
  J file = read_json(token_file());
  EXPECT_TRUE(file.contains("tokens:other"));
  EXPECT_FALSE(file.contains("tokens:withings"));
  // A missing scope reads as none as well, and the entry stays in force.
  J no_scope = stored_entry();
  // The settings file was already read above, so the entry is changed in the open store instead of
  // on disk. No save is needed for the next manager to see it.
  no_scope.erase("scope");
  (*store::Store::open(kConfigStoreFile))->set("provider:withings", no_scope);
  // "cid" comes from the stored entry; the default id here would mean that the entry had been
  // rejected for its missing scope.
  EXPECT_EQ(manager().config().client_id, "cid");
  EXPECT_EQ(load_provider_config("withings")->scope, std::nullopt);
  EXPECT_EQ(load_provider_config("other").error().text(), "Provider config not found for: other");
}

TEST_F(TokenManagerTest, UnreadableEntryIsKeptAndDefaultsAreUsedInMemory) {
  // Logging has to run before the entry is read, or the warning counted below would not be
  // recorded.
  log::start_logging();
  J broken = stored_entry();
  broken.erase("token_url");
  write_config(broken);
  // Taken before the first read, so the later comparison shows that the user's entry was not
  // overwritten with the defaults.
  const std::string before = test::read_file(config_file());

  EXPECT_EQ(load_provider_config("withings").error().text(),
            "Failed to deserialize provider config: missing field `token_url`");
  auto m = manager();
  EXPECT_EQ(m.config(), default_provider_config(test::FixedSettings{}));
  EXPECT_EQ(test::read_file(config_file()), before);

  auto entries = log::clone_log_store_handle()->snapshot();
  ASSERT_THAT(entries, halvo::test::IsOk());
  int warnings = 0;
  for (const auto& e : *entries) {
    // Other warnings are skipped. The entry is read twice above, once directly and once by the
    // manager, yet exactly one warning about it is expected.
    if (e->level != log::LogLevel::Warn) continue;
    if (e->message.find("provider settings") == std::string::npos) continue;
    ++warnings;
    // Message and context are searched separately, since either could carry the entry's secret.
    EXPECT_EQ(e->message.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(e->context.dump().find("s3cr3t"), std::string::npos);
  }
  EXPECT_EQ(warnings, 1);
}

// Why no stored settings came is the kind the manager decides on: none stored
// (the default is written), a file that cannot be read, an entry that does not read.
TEST_F(TokenManagerTest, EachWayTheStoredSettingsFailIsAKind) {
  J broken = stored_entry();
  broken.erase("token_url");
  struct Case {
    std::string_view what;
    std::optional<std::string> file;  // none: no settings file
    ErrorKind kind;
    std::string error;  // its start
  };
  // A file without this provider's key counts the same as no file: both are NotFound, the kind
  // that leads to writing the default. The other two kinds must stay distinct from it, or damaged
  // settings would be overwritten.
  const std::vector<Case> cases{
      {"nothing stored", std::nullopt, ErrorKind::NotFound, "Provider config not found for: withings"},
      {"another provider's entry only", J{{"provider:other", stored_entry()}}.dump(), ErrorKind::NotFound,
       "Provider config not found for: withings"},
      {"a file that does not read", "{not json", ErrorKind::Io, "Store Build Error: "},
      {"an entry that does not read", J{{"provider:withings", broken}}.dump(), ErrorKind::InvalidData,
       "Failed to deserialize provider config: missing field `token_url`"},
  };
  for (const auto& c : cases) {
    // A data folder of its own: a store file once read stays in memory.
    test::TempDir data;
    env::ScopedOverride data_env("HALVO_DATA_DIR", data.str());
    if (c.file) data.write("halvo_oauth_config.json", *c.file);
    EXPECT_THAT(load_provider_config("withings"), HasError(c.kind, StartsWith(c.error))) << c.what;
  }
}

TEST_F(TokenManagerTest, DamagedConfigFileIsNeitherReplacedNorUsed) {
  // Here the file as a whole does not parse, unlike a single unreadable entry, so the manager
  // fails instead of falling back to defaults, and the bytes on disk stay as they were.
  dir_.write("halvo_oauth_config.json", "{not json");
  auto m = get_token_manager(test::outside());
  ASSERT_FALSE(m);
  EXPECT_THAT(m, HasError(StartsWith("Config Store Build Error: Json(")));
  EXPECT_EQ(test::read_file(config_file()), "{not json");
}

TEST_F(TokenManagerTest, DamagedTokenFileFailsTheManager) {
  // This is valid JSON, but an array instead of an object keyed by storage key, and it is refused
  // as well.
  dir_.write("halvo_oauth_tokens.json", "[]");
  auto m = get_token_manager(test::outside());
  ASSERT_FALSE(m);
  EXPECT_THAT(m, HasError(StartsWith("Token Store Build Error: ")));
}

TEST_F(TokenManagerTest, DamagedFilesNeverQuoteTheSecretTheyHold) {
  log::start_logging();
  // Counts the log entries that announce the fallback to built-in settings; each comparison adds 0
  // or 1.
  auto warned = [] {
    int n = 0;
    const auto entries = log::clone_log_store_handle()->snapshot();  // held: the loop reads it
    for (const auto& e : *entries) n += e->message.find("using the built-in settings") != std::string::npos;
    return n;
  };
  struct Case {
    std::string file;
    std::string content;
    std::string error_start;
  };
  // A parse error may quote the text it stopped at, which in these files is the secret. The cases
  // break off inside a string or put a bare word where a value belongs, in both the token file and
  // the settings file.
  const Case cases[] = {
      {"halvo_oauth_tokens.json", R"({"tokens:withings":{"access_token":"SECRETACCESS)", "Token Store Build Error: Json("},
      {"halvo_oauth_tokens.json", R"({"tokens:withings":{"access_token":"SECRETACCESS' x)", "Token Store Build Error: Json("},
      {"halvo_oauth_tokens.json", "{\"a\": SECRETACCESS}", "Token Store Build Error: Json("},
      {"halvo_oauth_config.json", R"({"oauth_config:withings":{"client_secret":"SECRETACCESS)", "Config Store Build Error: Json("},
  };
  for (const auto& c : cases) {
    // A data folder of its own: a store file is read once per process.
    test::TempDir data;
    env::ScopedOverride data_env("HALVO_DATA_DIR", data.str());
    data.write(c.file, c.content);
    auto m = get_token_manager(test::outside());
    ASSERT_FALSE(m) << c.content;
    EXPECT_THAT(m, HasError(StartsWith(c.error_start)));
    EXPECT_THAT(m, HasError(Not(HasSubstr("SECRETACCESS"))));
    EXPECT_THAT(m, HasError(HasSubstr(c.file))) << "the file is still named";
    EXPECT_EQ(test::read_file(data / c.file), c.content);
  }
  // The manager failed each time: nothing claimed that the built-in settings were in use.
  EXPECT_EQ(warned(), 0);
}

TEST_F(TokenManagerTest, TokensRoundTripAndReadingErrors) {
  auto m = manager();
  EXPECT_FALSE(m.has_stored_tokens());
  EXPECT_EQ(m.load_stored_tokens().error().text(), "No tokens found for provider: withings");

  ASSERT_TRUE(m.save_tokens(tokens(kNow + 600)));
  // The stored record has sorted keys and spells an absent refresh expiry as null; the direct text
  // further down keeps the order of the fields instead.
  EXPECT_EQ(
      read_json(token_file())["tokens:withings"].dump(),
      R"({"access_token":"acc","expires_at":1700000600,"expires_in":3600,"refresh_expires_at":null,"refresh_token":"ref"})");
  EXPECT_EQ(*m.load_stored_tokens(), tokens(kNow + 600));
  EXPECT_EQ(json::to_text(tokens(5, 7)),
            R"({"access_token":"acc","refresh_token":"ref","expires_in":3600,"expires_at":5,"refresh_expires_at":7})");

  // A record written by hand: without refresh_expires_at it reads as none; a text expiry is refused.
  auto store = store::Store::open("halvo_oauth_tokens.json");
  (*store)->set("tokens:withings",
                J{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 1}, {"expires_at", 9}});
  // The manager sees a record set through a separately opened handle, without a save, so both work
  // on the same store in memory.
  EXPECT_EQ(m.load_stored_tokens()->refresh_expires_at, std::nullopt);
  // A whole number written as 9.0 is refused just like the text "9": the expiry must be an
  // integer.
  for (J bad : {J("9"), J(9.0)}) {
    (*store)->set("tokens:withings",
                  J{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 1}, {"expires_at", bad}});
    // Presence is decided by the key alone, so a record that cannot be read still counts as
    // stored, while loading it fails.
    EXPECT_TRUE(m.has_stored_tokens());
    auto r = m.load_stored_tokens();
    ASSERT_FALSE(r);
    EXPECT_THAT(r, HasError(StartsWith("Failed to deserialize tokens: invalid type: ")));
    // The status hands on the reading error and does not turn it into Expired, which stands for
    // having no tokens.
    EXPECT_EQ(m.compute_token_status().error().text(), r.error().text());
  }
}

TEST_F(TokenManagerTest, ClearingWithNothingStoredStillSaves) {
  auto m = manager();
  ASSERT_FALSE(std::filesystem::exists(token_file()));
  // Clearing writes the file even when there was nothing to remove, leaving an empty object on
  // disk.
  ASSERT_TRUE(m.clear_stored_tokens());
  EXPECT_EQ(read_json(token_file()), J::object());
  ASSERT_TRUE(m.save_tokens(tokens(1)));
  ASSERT_TRUE(m.clear_stored_tokens());
  EXPECT_FALSE(m.has_stored_tokens());
  EXPECT_EQ(read_json(token_file()), J::object());
}

TEST_F(TokenManagerTest, FailedSavesAreReported) {
  auto m = manager();
  // The manager comes first, so that its stores are already open when the folder takes the file's
  // place.
  block_saves(token_file());
  auto s = m.save_tokens(tokens(1));
  ASSERT_FALSE(s);
  EXPECT_THAT(s, HasError(StartsWith("Token Store Save Error: ")));
  EXPECT_FALSE(m.has_stored_tokens());  // a refused save changes nothing, in memory either
  // Clearing has to save too, so it meets the same obstacle even though memory holds no tokens.
  EXPECT_TRUE(m.clear_stored_tokens().error().text().starts_with("Token Store Save Error: "));

  block_saves(config_file());
  ProviderConfig changed = m.config();
  changed.client_id = "new";
  auto r = m.replace_provider_config(changed);
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("Store Save Error: ")));
  // The new id must not stay in force after the refused save, or memory and disk would disagree.
  EXPECT_EQ(m.current_provider_config().client_id, "your_withings_client_id");
}

TEST_F(TokenManagerTest, ReplacedConfigurationIsSavedAndInForce) {
  auto m = manager();
  ProviderConfig changed = m.config();
  changed.client_secret = "other";
  ASSERT_TRUE(m.replace_provider_config(changed));
  EXPECT_EQ(m.config().client_secret, "other");
  EXPECT_EQ(read_json(config_file())["provider:withings"]["client_secret"], "other");
  // A newly obtained manager must agree with the one that made the change.
  EXPECT_EQ(manager().config().client_secret, "other");
}

TEST_F(TokenManagerTest, StatusFollowsExpiryWithAOneMinuteMargin) {
  auto m = manager();
  // With nothing stored the result is a status, not an error.
  EXPECT_EQ(*m.compute_token_status(), TokenStatus{Expired{}});
  struct Case {
    std::int64_t expires_at;
    std::optional<std::int64_t> refresh_at;
    TokenStatus expected;
  };
  // A token needs more than 60 seconds left: kNow + 60 is Expired, kNow + 61 is Valid. The clock
  // stands 700 ms past kNow, so rounding it up would wrongly make the second Expired. A passed
  // refresh expiry does not matter here, and the extreme values catch arithmetic that overflows.
  for (const Case& c :
       {Case{kNow + 60, std::nullopt, Expired{}}, Case{kNow + 61, std::nullopt, Valid{"acc"}},
        Case{0, std::nullopt, Expired{}}, Case{-5, std::nullopt, Expired{}}, Case{kNow + 3600, kNow - 10, Valid{"acc"}},
        Case{INT64_MAX, std::nullopt, Valid{"acc"}}, Case{INT64_MIN, std::nullopt, Expired{}}}) {
    ASSERT_TRUE(m.save_tokens(tokens(c.expires_at, c.refresh_at)));
    EXPECT_EQ(*m.compute_token_status(), c.expected) << c.expires_at;
  }
}

TEST(TokenStatusForms, NamesAndJson) {
  EXPECT_EQ(variant_name(TokenStatus{Valid{"secret-token"}}), "Valid");
  EXPECT_EQ(short_text(TokenStatus{OfflineRetrying{}}), "retrying");
  EXPECT_EQ(short_text(TokenStatus{OfflineFailed{}}), "offline");
  // A variant with data becomes an object with one key, and one without data becomes a bare
  // string; a nested status follows the same rule.
  EXPECT_EQ(json::write(to_json(TokenStatus{Refreshed{"t"}})), R"({"Refreshed":"t"})");
  EXPECT_EQ(json::write(to_json(TokenEvent{StatusUpdate{Valid{"x"}}})), R"({"StatusUpdate":{"Valid":"x"}})");
  EXPECT_EQ(json::write(to_json(TokenEvent{RefreshCompleted{}})), R"("RefreshCompleted")");
}

TEST_F(TokenManagerTest, RefreshSlot) {
  auto m = manager();
  EXPECT_FALSE(m.refresh_in_progress());
  m.await_refresh_task();  // returns at once

  std::atomic<bool> ran{false};
  m.set_refresh_task(RefreshTask::start([&](std::stop_token) { ran = true; }));
  // The task may already have ended here. The slot still counts as in use until await_refresh_task
  // empties it.
  EXPECT_TRUE(m.refresh_in_progress());
  m.await_refresh_task();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(m.refresh_in_progress());

  // Dropping the manager cancels a task still in the slot, without waiting for it.
  std::optional<RefreshTask> watched;
  {
    auto other = manager();
    // This task ends only when asked to stop, so the wait below would hang if dropping the manager
    // did not cancel it.
    auto task = RefreshTask::start([](std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Copied before the move: the copy refers to the same task and outlives the manager.
    watched = task;
    other.set_refresh_task(std::move(task));
  }
  watched->wait();
  EXPECT_TRUE(watched->finished());
}

}  // namespace
