// The Withings sign-in around the front end: the kept OAuth state and the
// accepted code, the callback registration, the simulated callback, the
// scheme check and shell_open, the client settings with the secret kept out
// of the settings file, and the last synchronisation mark.
#include <gmock/gmock.h>

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "domains/health/withings/auth_config.h"
#include "domains/health/withings/deep_link_helpers.h"
#include "domains/health/withings/oauth_store.h"
#include "platform/env/env.h"
#include "platform/opener/opener.h"
#include "platform/process/process.h"
#include "platform/secrets/credentials.h"
#include "support/time/calendar.h"
#include "support/time/clock.h"
#include "testkit/db_outside.h"
#include "testkit/file_size_limit.h"
#include "testkit/immutable_file.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "withings_fixture.h"

using namespace halvo;
using namespace halvo::withings;
using namespace std::chrono_literals;
using Json = json::Value;
using halvo::test::WithingsCommands;

namespace {

using OAuthState = WithingsCommands;
using ::testing::EndsWith;
using ::testing::StartsWith;

// Plays the front end's part in the sign-in and looks at what ends up in the store files. A state
// is kept first, a callback has to bring the same state, and accepting it uses the state up and
// stores the code with its time. The state and the code lie in two different files. The client
// settings are split as well, with the secret in the credential store, and a save has to change
// both halves or neither. Tests that need damaged files open their own data folder and write the
// file before a command reads it.
TEST_F(OAuthState, OneKeptStateAdmitsExactlyOneCode) {
  EXPECT_EQ(commands_.invoke("get_withings_oauth_state"), "null");
  // With no state kept the answer is the same as for a wrong one, and the refused callback doesn't
  // create the code's file.
  EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c0"}, {"state", "S1"}}), "Invalid state parameter");
  EXPECT_FALSE(std::filesystem::exists(data_file("halvo_oauth_store.json")));

  ASSERT_EQ(commands_.invoke("set_withings_oauth_state", {{"request", {{"state", "S1"}}}}), "null");
  EXPECT_EQ(commands_.invoke("get_withings_oauth_state"), "\"S1\"");
  // No case folding, no trimming: the kept state stays for the right one.
  for (std::string wrong : {"s1", "S1 ", " S1", "S"})
    EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c1"}, {"state", wrong}}), "Invalid state parameter");
  // Four wrong attempts have not used the state up; only a matching callback does.
  EXPECT_EQ(commands_.invoke("get_withings_oauth_state"), "\"S1\"");

  // The command stamps the code by the real clock, so the test brackets the time between two
  // readings instead of expecting one value.
  auto before = time::unix_seconds(time::system_clock().now());
  ASSERT_EQ(commands_.invoke("handle_oauth_callback", {{"code", "c1"}, {"state", "S1"}}), "null");
  auto after = time::unix_seconds(time::system_clock().now());
  // The state is gone as soon as its code is accepted, which is what makes the repeated callback
  // below fail.
  EXPECT_EQ(commands_.invoke("get_withings_oauth_state"), "null");
  Json code = store_json("halvo_oauth_store.json")["oauth_code"];
  EXPECT_EQ(code["code"], "c1");
  ASSERT_TRUE(code["timestamp"].is_number_integer());
  EXPECT_GE(code["timestamp"].get<long long>(), before);
  EXPECT_LE(code["timestamp"].get<long long>(), after);

  // The same callback again finds no state and leaves the code as it was.
  EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c2"}, {"state", "S1"}}), "Invalid state parameter");
  // The whole object is compared, so a refused callback may not even renew the timestamp.
  EXPECT_EQ(store_json("halvo_oauth_store.json")["oauth_code"], code);
}

TEST_F(OAuthState, ConcurrentCallbacksWithOneStateAcceptOnlyOne) {
  ASSERT_TRUE(save_withings_oauth_state("race"));
  // The clock is fixed and const, so the threads can share it.
  const time::TestClock clock(time::from_unix_seconds(1709280000));
  std::atomic<int> accepted = 0, refused = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // Each thread brings its own code but the same state, so they compete for the state alone.
      auto r = accept_oauth_code("code" + std::to_string(i), "race", clock);
      (r ? accepted : refused)++;
      if (!r) {
        EXPECT_EQ(r.error().text(), "Invalid state parameter");
      }
    });
  // The counters are final only after every thread has been joined.
  for (auto& t : threads) t.join();
  // Comparing the state and removing it have to be one step. If two threads could both read "race"
  // before either removed it, more than one would be accepted.
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(refused, 7);
}

TEST_F(OAuthState, EmptyStateIsAStateAndTheLastSetWins) {
  // A request may also be an array with its fields in order, so [""] means an empty state. That is
  // answered as "" and not as null, which stands for no state.
  ASSERT_EQ(commands_.invoke("set_withings_oauth_state", {{"request", Json::array({""})}}), "null");
  EXPECT_EQ(commands_.invoke("get_withings_oauth_state"), "\"\"");
  // An empty state matches the kept empty one, and an empty code is accepted as well.
  EXPECT_EQ(commands_.invoke("handle_oauth_callback", {{"code", ""}, {"state", ""}}), "null");

  ASSERT_EQ(commands_.invoke("set_withings_oauth_state", {{"request", {{"state", "first"}}}}), "null");
  // The second state replaces the first instead of joining it, and the unknown member is ignored.
  ASSERT_EQ(commands_.invoke("set_withings_oauth_state", {{"request", {{"state", "second"}, {"other", 1}}}}), "null");
  EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c"}, {"state", "first"}}), "Invalid state parameter");
  EXPECT_EQ(commands_.invoke("clear_withings_oauth_state"), "null");
  // Clearing when nothing is kept succeeds in the same way.
  EXPECT_EQ(commands_.invoke("clear_withings_oauth_state"), "null");
  EXPECT_EQ(commands_.invoke("get_withings_oauth_state"), "null");
  EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c"}, {"state", "second"}}), "Invalid state parameter");
}

TEST_F(OAuthState, AKeptStateThatIsNoTextIsAnErrorAndStays) {
  // A stored null is not the same as a missing key: the missing key reads as no state, the null is
  // an error. The array holds the right text but is still not accepted as a state.
  for (std::string kept : {"5", "null", "[\"S\"]"}) {
    halvo::test::ScopedDataDirs dirs;  // a fresh folder: the store is read from the hand-written file
    dirs.root().write("data/halvo_withings_oauth_store.json", "{\"oauth_state\": " + kept + "}");
    auto got = commands_.invoke("get_withings_oauth_state");
    ASSERT_FALSE(got) << kept;
    EXPECT_THAT(got, HasError(StartsWith("Deserialize Error: invalid type: ")));
    EXPECT_THAT(got, HasError(EndsWith("expected a string")));
    // The callback passes the read error on instead of reporting a wrong state, so a damaged store
    // can be told from a mismatch.
    EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c"}, {"state", "S"}}), got.error().text());
    // Neither the read nor the refused callback repairs or removes the value.
    EXPECT_EQ(Json::parse(halvo::test::read_file(dirs.data() / "halvo_withings_oauth_store.json"))["oauth_state"],
              Json::parse(kept));
  }
}

TEST_F(OAuthState, UnreadableStoreFileIsABuildError) {
  halvo::test::ScopedDataDirs dirs;
  dirs.root().write("data/halvo_withings_oauth_store.json", "{broken");
  // Saving has to load the store first, so the broken file stops the save, and its contents are
  // left as they were.
  auto got = commands_.error("set_withings_oauth_state", {{"request", {{"state", "S"}}}});
  EXPECT_TRUE(got.starts_with("Store Build Error: Json(")) << got;
  EXPECT_EQ(halvo::test::read_file(dirs.data() / "halvo_withings_oauth_store.json"), "{broken");
}

TEST_F(OAuthState, ArgumentsAreCheckedBeforeAnythingIsWritten) {
  // The request is tried as an object and as an array. The array must have exactly one element:
  // none and two are refused with different texts.
  const std::vector<std::pair<Json, std::string>> cases{
      {Json::object(), "missing field `state`"},
      {{{"state", 5}}, "invalid type: integer `5`, expected a string"},
      {Json::array(), "invalid length 0, expected struct OAuthStateRequest with 1 element"},
      {Json::array({"a", "b"}), "invalid length 2, expected fewer elements in array"},
  };
  for (const auto& [request, cause] : cases)
    EXPECT_EQ(commands_.error("set_withings_oauth_state", {{"request", request}}),
              "invalid args `request` for command `set_withings_oauth_state`: " + cause);
  // An argument missing altogether is reported by its key and command, unlike a field missing
  // inside a request.
  EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c"}}),
            "invalid args `state` for command `handle_oauth_callback`: command handle_oauth_callback missing "
            "required key state");
  // None of the refused calls has created the state's file.
  EXPECT_FALSE(std::filesystem::exists(data_file("halvo_withings_oauth_store.json")));
}

using DeepLinkHelpers = WithingsCommands;

TEST_F(DeepLinkHelpers, CallbackRegistrationReplacesItsKeyOnly) {
  time::TestClock clock(time::from_unix_seconds(1709280000));
  // The code is stored first because it shares a file with the callback registration, and the test
  // has to see it survive.
  ASSERT_TRUE(save_withings_oauth_state("S"));
  ASSERT_TRUE(accept_oauth_code("kept-code", "S", clock));
  ASSERT_EQ(commands_.invoke("register_oauth_callback", {{"request", {{"scheme", "halvo"}, {"handler", "h1"}}}}),
            "null");
  // The second registration, given as an array, replaces both fields of the first, even with empty
  // texts.
  ASSERT_EQ(commands_.invoke("register_oauth_callback", {{"request", Json::array({"", ""})}}), "null");
  Json file = store_json("halvo_oauth_store.json");
  EXPECT_EQ(file["oauth_callback"], (Json{{"scheme", ""}, {"handler", ""}}));
  // The code keeps its value and the time of the test's clock through both registrations.
  EXPECT_EQ(file["oauth_code"], (Json{{"code", "kept-code"}, {"timestamp", 1709280000}}));
  EXPECT_EQ(commands_.error("register_oauth_callback", {{"request", Json::array({"x"})}}),
            "invalid args `request` for command `register_oauth_callback`: invalid length 1, expected struct "
            "RegisterOAuthCallbackRequest with 2 elements");
}

TEST_F(DeepLinkHelpers, SimulatedCallbackReplacesTheKeptStateAndCode) {
  ASSERT_EQ(commands_.invoke("set_withings_oauth_state", {{"request", {{"state", "front"}}}}), "null");
  ASSERT_EQ(commands_.invoke("test_deep_link"), "null");
  // The simulated callback puts its own state in place of "front" and then uses it up, so no state
  // is left and "front" is refused below.
  EXPECT_EQ(commands_.invoke("get_withings_oauth_state"), "null");
  EXPECT_EQ(store_json("halvo_oauth_store.json")["oauth_code"]["code"], kDummyCode);
  EXPECT_EQ(commands_.error("handle_oauth_callback", {{"code", "c"}, {"state", "front"}}), "Invalid state parameter");

  // A second run with another clock overwrites the stored code, which shows in the new timestamp.
  time::TestClock clock(time::from_unix_seconds(2000000000));
  ASSERT_TRUE(test_deep_link(clock));
  EXPECT_EQ(store_json("halvo_oauth_store.json")["oauth_code"]["timestamp"], 2000000000);
  EXPECT_EQ(kDummyState.size(), 14u);
  EXPECT_EQ(kDummyCode.size(), 18u);
}

TEST_F(DeepLinkHelpers, RegistryCheckAsksTheDesktopForOurHandler) {
  struct Case {
    Result<process::Outcome> outcome;
    bool registered;
  };
  // Both the exit code and the name decide: the right name with exit code 4 is still false. The
  // line end after the name doesn't matter, and a program that cannot be started means false, not
  // an error.
  const std::vector<Case> cases{
      {process::exited(0, "com.halvo.app.url-handler.desktop\n"), true},
      {process::exited(0, "firefox.desktop\n"), false},
      {process::exited(0, ""), false},
      {process::exited(4, "com.halvo.app.url-handler.desktop\n"), false},
      {fail(std::string("Program not found: xdg-mime")), false},
  };
  for (const auto& c : cases) {
    process::FakeRunner runner([&](const process::Command&) { return c.outcome; });
    EXPECT_EQ(check_deep_link_registry(runner), c.registered);
    auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, "xdg-mime");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"query", "default", "x-scheme-handler/halvo"}));
    // A time limit has to be set, so that a hanging desktop tool cannot hold up the check for
    // good.
    EXPECT_TRUE(calls[0].timeout.has_value());
  }
  // This call doesn't use the fake runner, so the answer depends on the machine and either boolean
  // will do.
  auto answer = commands_.invoke("check_deep_link_registry");
  ASSERT_THAT(answer, halvo::test::IsOk());
  EXPECT_TRUE(*answer == "true" || *answer == "false") << *answer;
}

// The room asks the desktop through the runner and stamps a code by the clock it is built with.
TEST_F(DeepLinkHelpers, TheRoomUsesTheRunnerAndClockItIsBuiltWith) {
  process::FakeRunner runner([](const process::Command&) { return process::exited(0, "com.halvo.app.url-handler.desktop\n"); });
  const time::TestClock clock(time::from_unix_seconds(1709280000));
  test::CommandHarness room{[&](shell::Dispatcher& d) {
    // The commands are registered a second time with a replaced runner and clock, and the calls
    // below go through this room instead of commands_.
    register_withings_commands(d, test::db_outside(test::process_outside().with_runner(runner).with_clock(clock)));
  }};
  EXPECT_EQ(room.invoke("check_deep_link_registry"), "true");
  ASSERT_EQ(runner.calls().size(), 1u);
  EXPECT_EQ(runner.calls()[0].program, "xdg-mime");

  ASSERT_EQ(room.invoke("set_withings_oauth_state", {{"request", {{"state", "S"}}}}), "null");
  ASSERT_EQ(room.invoke("handle_oauth_callback", {{"code", "c"}, {"state", "S"}}), "null");
  EXPECT_EQ(store_json("halvo_oauth_store.json")["oauth_code"], (Json{{"code", "c"}, {"timestamp", 1709280000}}));
  ASSERT_EQ(room.invoke("test_deep_link"), "null");
  // The clock hasn't moved, so only the changed code shows that the simulated callback wrote
  // again.
  EXPECT_EQ(store_json("halvo_oauth_store.json")["oauth_code"],
            (Json{{"code", std::string(kDummyCode)}, {"timestamp", 1709280000}}));
}

TEST_F(DeepLinkHelpers, ShellOpenHandsOnlyWebAndContactAddressesToTheOpener) {
  // While this override lasts, addresses go to the recorder instead of the desktop.
  env::ScopedOverride chosen("HALVO_OPENER", "record");
  auto& recorder = opener::recording_opener();
  recorder.clear();
  for (std::string url : {"https://account.withings.com/oauth2_user/authorize2?x=1&y=%20", "http://127.0.0.1:1/",
                          "mailto:a@b.c", "tel:+4912345"})
    EXPECT_EQ(commands_.invoke("shell_open", {{"request", {{"url", url}}}}), "null") << url;
  // The addresses arrive in order and unchanged, with the query and its %20 intact.
  EXPECT_EQ(recorder.opened(),
            (std::vector<std::string>{"https://account.withings.com/oauth2_user/authorize2?x=1&y=%20",
                                      "http://127.0.0.1:1/", "mailto:a@b.c", "tel:+4912345"}));
  recorder.clear();
  // These are complete addresses whose schemes are not on the list. The application's own scheme
  // is refused too.
  for (std::string url : {"file:///etc/passwd", "javascript:alert(1)", "halvo://oauth/withings/callback?code=c",
                          "ftp://host/x", "smb://host/share"})
    EXPECT_EQ(commands_.error("shell_open", {{"request", {{"url", url}}}}), "Failed to open URL: unsupported scheme")
        << url;
  // These have no scheme at all, so they fail earlier, as invalid addresses. That also keeps texts
  // such as --help from reaching the opener, where they could be taken for an option.
  for (std::string url : {"", "-h", "--help", "/etc/passwd", "../x"})
    EXPECT_TRUE(
        commands_.error("shell_open", {{"request", {{"url", url}}}}).starts_with("Failed to open URL: invalid URL: "))
        << url;
  // Checked after both loops: a refused address is not handed over at all.
  EXPECT_TRUE(recorder.opened().empty());

  // A failure of the opener itself reaches the caller behind the same prefix.
  recorder.fail_with("no handler");
  EXPECT_EQ(commands_.error("shell_open", {{"request", Json::array({"https://x.org"})}}),
            "Failed to open URL: no handler");
  recorder.clear();
  EXPECT_EQ(commands_.error("shell_open", {{"request", Json::array()}}),
            "invalid args `request` for command `shell_open`: invalid length 0, expected struct ShellOpenRequest "
            "with 1 element");
}

using ClientSettings = WithingsCommands;

// The complete settings from which the tests below make their variants; kConfigText is the same
// content as the command writes it.
const Json kConfig = {{"clientId", "id-1"},
                      {"clientSecret", "s3cr3t-value"},
                      {"redirectUri", "halvo://oauth/withings/callback"},
                      {"authUrl", "https://account.withings.com/oauth2_user/authorize2"},
                      {"tokenUrl", "https://wbsapi.withings.net/v2/oauth2"}};

// The answer, keys in field order.
const std::string kConfigText =
    R"({"clientId":"id-1","clientSecret":"s3cr3t-value","redirectUri":"halvo://oauth/withings/callback",)"
    R"("authUrl":"https://account.withings.com/oauth2_user/authorize2","tokenUrl":"https://wbsapi.withings.net/v2/oauth2"})";

TEST_F(ClientSettings, TheSecretStaysOutOfTheSettingsFile) {
  EXPECT_EQ(commands_.invoke("get_withings_config"), "null");
  // scope is not one of the five fields. It is accepted in the request but must not reach the
  // file.
  Json with_scope = kConfig;
  with_scope["scope"] = "user.metrics";
  ASSERT_EQ(commands_.invoke("set_withings_config", {{"config", with_scope}}), "null");
  std::string file = halvo::test::read_file(data_file("halvo_withings_config.json"));
  EXPECT_EQ(file.find("s3cr3t-value"), std::string::npos) << file;
  EXPECT_EQ(file.find("scope"), std::string::npos) << file;
  // The credential store's file must not show the secret in readable form either.
  EXPECT_EQ(halvo::test::read_file(data_file("halvo_credentials.json")).find("s3cr3t-value"), std::string::npos);
  // The answer is put together again from both files, secret included.
  EXPECT_EQ(commands_.invoke("get_withings_config"), kConfigText);

  // Empty texts are valid settings. The empty secret replaces the old one and is not taken as a
  // wish to keep it.
  ASSERT_EQ(commands_.invoke("set_withings_config", {{"config", Json::array({"", "", "", "", ""})}}), "null");
  EXPECT_EQ(commands_.invoke("get_withings_config"),
            R"({"clientId":"","clientSecret":"","redirectUri":"","authUrl":"","tokenUrl":""})");
}

// The client id and the secret are one pair for the token endpoint, kept in two files: a save
// that either file refuses changes neither, on disk (what the next start reads) or in memory,
// and answers the refusal. The refusals: a data folder that takes one file of the two (the
// file-size limit lets the smaller one through), or a settings file that may not be replaced,
// found after the secret's file was.
TEST_F(ClientSettings, ASaveEitherFileRefusesKeepsTheOldPairInBoth) {
  using Hold = std::shared_ptr<void>;
  // 65536 characters against a limit of 16384 bytes: the file that has to hold this value fails,
  // while the other one still fits.
  const std::string large(64 << 10, 'x');
  struct Case {
    std::string name;
    std::string client_id, client_secret;
    std::string refused_file;
    // Sets the obstacle up and puts whatever undoes it into the hold. False means that this
    // machine cannot provide it, and the case is then skipped.
    std::function<bool(const std::filesystem::path& refused, Hold&)> refuse;
    std::string error;  // {} for the refused file
  } cases[] = {
      {"the settings file past the limit", large, "n3w-s3cr3t", "halvo_withings_config.json",
       [](const std::filesystem::path&, Hold& hold) {
         // The comma operator stores the limit in the hold first and then returns true.
         return (hold = std::make_shared<halvo::test::ScopedFileSizeLimit>(16 << 10)), true;
       },
       "Store Save Error: Io(Cannot write {}: File too large)"},
      {"the secret's file past the limit", "id-2", large, "halvo_credentials.json",
       [](const std::filesystem::path&, Hold& hold) {
         return (hold = std::make_shared<halvo::test::ScopedFileSizeLimit>(16 << 10)), true;
       },
       "Secret Error: Credential Store Save Error: Io(Cannot write {}: File too large)"},
      {"the settings file may not be replaced", "id-2", "n3w-s3cr3t", "halvo_withings_config.json",
       [](const std::filesystem::path& refused, Hold& hold) {
         auto immutable = std::make_shared<halvo::test::ScopedImmutableFile>(refused);
         // The hold takes the guard before set() is tried, so the guard lives until the hold goes,
         // whatever set() answers.
         hold = immutable;
         return immutable->set();
       },
       "Store Save Error: Io(Cannot replace {}: Operation not permitted)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so neither a changed pair nor an obstacle carries over
    // to the next.
    halvo::test::ScopedDataDirs dirs;
    ASSERT_EQ(commands_.invoke("set_withings_config", {{"config", kConfig}}), "null");
    const auto settings = dirs.data() / "halvo_withings_config.json", secrets = dirs.data() / "halvo_credentials.json";
    // The bytes of both files are kept from before the attempt; comparing the answer alone would
    // not show a half-written pair on disk.
    const std::string settings_before = halvo::test::read_file(settings), secrets_before = halvo::test::read_file(secrets);
    Json changed = kConfig;
    changed["clientId"] = c.client_id;
    changed["clientSecret"] = c.client_secret;
    std::string error;
    {
      // The hold lives only for the refused save. It has to be gone before the second save, which
      // must succeed in the same folder.
      Hold hold;
      if (!c.refuse(dirs.data() / c.refused_file, hold)) {
        std::cout << "skipped, this machine cannot set it up: " << c.name << "\n";
        continue;
      }
      error = commands_.error("set_withings_config", {{"config", changed}});
    }
    // The expected text is a table entry known only at run time, so fmt needs fmt::runtime to
    // accept it as a format string.
    EXPECT_EQ(error, fmt::format(fmt::runtime(c.error), (dirs.data() / c.refused_file).string()));
    // This is the view of the running process; the two file comparisons below show what a restart
    // would read.
    EXPECT_EQ(commands_.invoke("get_withings_config"), kConfigText);
    EXPECT_EQ(halvo::test::read_file(settings), settings_before);
    // In the third case the secret's file had already been replaced when the settings file
    // refused, so equal bytes mean that it was put back.
    EXPECT_EQ(halvo::test::read_file(secrets), secrets_before);
    // Refused once, the pair is saved whole when the files take it.
    ASSERT_EQ(commands_.invoke("set_withings_config", {{"config", changed}}), "null");
    const Json got = commands_.ok_json("get_withings_config");
    EXPECT_EQ(got["clientId"], c.client_id);
    EXPECT_EQ(got["clientSecret"], c.client_secret);
  }
}

TEST_F(ClientSettings, RefusedArgumentsLeaveTheStoredSettings) {
  ASSERT_EQ(commands_.invoke("set_withings_config", {{"config", kConfig}}), "null");
  Json without = kConfig;
  without.erase("tokenUrl");
  // As an array the settings need exactly five elements, so four and six are both refused. In the
  // last entry the wrong type is reported although four other fields are missing.
  const std::vector<std::pair<Json, std::string>> cases{
      {without, "missing field `tokenUrl`"},
      {Json::array({"a", "b", "c", "d"}), "invalid length 4, expected struct WithingsAuthConfig with 5 elements"},
      {Json::array({"a", "b", "c", "d", "e", "f"}), "invalid length 6, expected fewer elements in array"},
      {"text", "invalid type: string \"text\", expected struct WithingsAuthConfig"},
      {Json{{"clientId", 1}}, "invalid type: integer `1`, expected a string"},
  };
  for (const auto& [config, cause] : cases)
    EXPECT_EQ(commands_.error("set_withings_config", {{"config", config}}),
              "invalid args `config` for command `set_withings_config`: " + cause);
  // After five refusals the first settings are still complete.
  EXPECT_EQ(commands_.invoke("get_withings_config"), kConfigText);
}

TEST_F(ClientSettings, SettingsWrittenInTheClearAreReadAndMovedOnTheNextSave) {
  halvo::test::ScopedDataDirs dirs;
  // The file is written by hand with the secret inside, the form that a save by the command no
  // longer produces.
  dirs.root().write("data/halvo_withings_config.json", Json{{"withings_config", kConfig}}.dump());
  EXPECT_EQ(commands_.invoke("get_withings_config"), kConfigText);
  // The values are the same as before, yet the save still has to rewrite the file without the
  // secret.
  ASSERT_EQ(commands_.invoke("set_withings_config", {{"config", kConfig}}), "null");
  EXPECT_EQ(halvo::test::read_file(dirs.data() / "halvo_withings_config.json").find("s3cr3t-value"),
            std::string::npos);
  EXPECT_EQ(commands_.invoke("get_withings_config"), kConfigText);
  // The credential store's secret wins over one left in the file.
  ASSERT_TRUE(secrets::write_credential(kClientSecretCredential, "newer"));
  // The secret was written straight to the credential store, past the settings command, and still
  // shows at the next read.
  EXPECT_EQ(commands_.ok_json("get_withings_config")["clientSecret"], "newer");
}

TEST_F(ClientSettings, DamagedStoredSettingsAreDeserializeErrors) {
  Json no_redirect = kConfig;
  no_redirect.erase("redirectUri");
  // With no secret in the file and none in the credential store there is nothing to fill the field
  // from, so it counts as missing.
  Json no_secret = kConfig;
  no_secret.erase("clientSecret");
  const std::vector<std::pair<Json, std::string>> cases{
      {no_redirect, "Deserialize Error: missing field `redirectUri`"},
      {no_secret, "Deserialize Error: missing field `clientSecret`"},
      {5, "Deserialize Error: invalid type: integer `5`, expected struct WithingsAuthConfig"},
  };
  for (const auto& [stored, text] : cases) {
    // A new folder for each case also means an empty credential store, so no earlier secret can
    // complete the damaged settings.
    halvo::test::ScopedDataDirs dirs;
    dirs.root().write("data/halvo_withings_config.json", Json{{"withings_config", stored}}.dump());
    EXPECT_EQ(commands_.error("get_withings_config"), text);
  }
}

using LastSync = WithingsCommands;

TEST_F(LastSync, KeepsAnyTextUnchanged) {
  EXPECT_EQ(commands_.invoke("get_withings_last_sync_date"), "null");
  // The text is not read as a date: the empty text, a word and two different notations all come
  // back exactly as given.
  for (std::string text : {"", "yesterday", "2024-03-01T08:00:00.000Z", "01/03/2024"}) {
    ASSERT_EQ(commands_.invoke("set_withings_last_sync_date", {{"request", {{"date", text}}}}), "null");
    EXPECT_EQ(commands_.invoke("get_withings_last_sync_date"), json::quote(text));
  }
  // Each save replaces the one before, so the file holds one key with the last text.
  EXPECT_EQ(store_json("halvo_withings_sync_store.json"), (Json{{"last_sync_date", "01/03/2024"}}));
  // The request calls the field date, the file calls it last_sync_date. The file's name for it is
  // not accepted in a request, and the refusal leaves the stored mark alone.
  EXPECT_EQ(commands_.error("set_withings_last_sync_date", {{"request", {{"last_sync_date", "x"}}}}),
            "invalid args `request` for command `set_withings_last_sync_date`: missing field `date`");
  EXPECT_EQ(commands_.invoke("get_withings_last_sync_date"), "\"01/03/2024\"");
}

TEST_F(LastSync, AStoredValueThatIsNoTextIsAnError) {
  // As with the kept state, null under the key is an error, while a missing key is answered with
  // null.
  for (std::string stored : {"null", "17", "{}"}) {
    halvo::test::ScopedDataDirs dirs;
    // Written into a new folder before the first read, so the command meets this value and not one
    // that an earlier round loaded.
    dirs.root().write("data/halvo_withings_sync_store.json", "{\"last_sync_date\": " + stored + "}");
    auto got = commands_.error("get_withings_last_sync_date");
    EXPECT_TRUE(got.starts_with("Deserialize Error: invalid type: ")) << got;
  }
}

}  // namespace
