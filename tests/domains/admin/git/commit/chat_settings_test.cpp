// The chat settings: store file, credential entry, defaults per field.
#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "domains/admin/git/commit/ai/chat_settings.h"
#include "message_fixture.h"
#include "platform/secrets/credentials.h"
#include "testkit/file_size_limit.h"
#include "testkit/immutable_file.h"

namespace halvo::commit {
namespace {

using testing::Json;

// Drives the chat settings commands by name and checks three things: the answer, the settings file
// in the data folder, and the credential entry that holds the key. A save splits one config in
// two, with the key going to the credential file and the rest to the settings file; a read joins
// them again. Command arguments and answers use camelCase names such as maxTokens, while the
// settings file uses max_tokens. The fixture's helpers either plant raw file text before a read or
// build the config argument for a save.
class ChatSettings : public ::testing::Test, public testing::MessageCommands {
 protected:
  std::filesystem::path file() const { return dirs.data() / "chatgpt-config.json"; }
  // Creates the folder first, because an ofstream opened in a missing folder writes nothing and
  // raises no error. The temporary stream closes at the end of the statement, so the text is on
  // disk before the next command reads it.
  void write_file(const std::string& text) {
    std::filesystem::create_directories(dirs.data());
    std::ofstream(file()) << text;
  }
  std::string read_text(const std::filesystem::path& p) const { return test::read_file(p); }
  Json config(std::string key, double temperature = 0.7) {
    return {{"apiKey", key}, {"model", "gpt-4"}, {"maxTokens", 300}, {"temperature", temperature}, {"enabled", true}};
  }
};

TEST_F(ChatSettings, DefaultsWithoutFileOrKey) {
  EXPECT_EQ(commands.ok("get_chatgpt_config"),
            R"({"apiKey":"","model":"gpt-3.5-turbo","maxTokens":150,"temperature":0.3,"enabled":false})");
  EXPECT_EQ(commands.ok("get_available_models"),
            R"({"success":true,"data":["gpt-3.5-turbo","gpt-4","gpt-4-turbo"],"error":null})");
}

TEST_F(ChatSettings, SaveKeepsTheKeyOutOfTheFile) {
  EXPECT_EQ(commands.ok("save_chatgpt_config", {{"config", config("sk-secret-1")}}), "null");
  auto stored = Json::parse(read_text(file()));
  // Comparing the whole object also proves that no key field was written. The temperature passes
  // through a 32-bit float, so 0.7 is stored as 0.699999988079071.
  EXPECT_EQ(stored, Json::parse(R"({"model":"gpt-4","max_tokens":300,"temperature":0.699999988079071,"enabled":true})"));
  // Looks at the raw text, since equality after parsing would accept any other spelling of the
  // same double.
  EXPECT_NE(read_text(file()).find("0.699999988079071"), std::string::npos);
  EXPECT_EQ(read_text(dirs.data() / "halvo_credentials.json").find("sk-secret-1"), std::string::npos)
      << "the credential entry is protected";
  EXPECT_EQ(commands.ok("get_chatgpt_config"),
            R"({"apiKey":"sk-secret-1","model":"gpt-4","maxTokens":300,"temperature":0.7,"enabled":true})");

  // An empty key removes the entry.
  commands.ok("save_chatgpt_config", {{"config", config("")}});
  EXPECT_EQ(commands.ok_json("get_chatgpt_config")["apiKey"], "");
  // The first dereference opens the result, the second layer is an optional: nullopt means no
  // entry at all, which differs from an entry holding an empty string.
  EXPECT_EQ(*secrets::read_credential(kChatKeyCredential), std::nullopt);
}

// The key and the settings it goes with live in two files: a save that either file refuses
// (a data folder that takes one file of the two, or a settings file that may not be replaced,
// found after the key's file was) changes neither, on disk or in memory, and answers the
// refusal.
TEST_F(ChatSettings, ASaveEitherFileRefusesKeepsTheOldKeyAndSettings) {
  using Hold = std::shared_ptr<void>;
  // 65536 characters against a limit of 16384 bytes: whichever file receives this string outgrows
  // the limit while the other still fits.
  const std::string large(64 << 10, 'x');
  // Ignores the path it gets, so the place of the large string, model or key, decides which file
  // is refused. The comma expression stores the guard and then reports that the setup worked.
  const auto limit = [](const std::filesystem::path&, Hold& hold) {
    return (hold = std::make_shared<test::ScopedFileSizeLimit>(16 << 10)), true;
  };
  struct Case {
    std::string name;
    std::string key, model;
    std::string refused_file;
    // Returns false when the machine cannot produce the refusal. The guard goes into the Hold, a
    // shared_ptr<void> that still runs the right destructor for either guard type.
    std::function<bool(const std::filesystem::path& refused, Hold&)> refuse;
    std::string error;  // {} for the refused file
  } cases[] = {
      {"the settings file past the limit", "sk-new", large, "chatgpt-config.json", limit,
       "Io(Cannot write {}: File too large)"},
      {"the key's file past the limit", large, "gpt-4-turbo", "halvo_credentials.json", limit,
       "Credential Store Save Error: Io(Cannot write {}: File too large)"},
      {"the settings file may not be replaced", "sk-new", "gpt-4-turbo", "chatgpt-config.json",
       [](const std::filesystem::path& refused, Hold& hold) {
         auto immutable = std::make_shared<test::ScopedImmutableFile>(refused);
         // Handed over before set() runs, so the caller owns the guard whatever set() returns. The
         // typed pointer is kept because set() cannot be called through a void pointer.
         hold = immutable;
         return immutable->set();
       },
       "Io(Cannot replace {}: Operation not permitted)"},
  };
  const std::string old_answer =
      R"({"apiKey":"sk-old","model":"gpt-4","maxTokens":300,"temperature":0.7,"enabled":true})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New folders for each case keep the files of one case out of the next. Paths below therefore
    // start from fresh and not from file(), which points into the fixture's own folder.
    test::ScopedDataDirs fresh;
    ASSERT_EQ(commands.ok("save_chatgpt_config", {{"config", config("sk-old")}}), "null");
    const auto settings = fresh.data() / "chatgpt-config.json", keys = fresh.data() / "halvo_credentials.json";
    const std::string settings_before = read_text(settings), keys_before = read_text(keys);
    Json changed = config(c.key);
    changed["model"] = c.model;
    std::string error;
    {
      // The inner block ends the guard's life before the checks and the second save; error is
      // declared outside so that it outlives the block.
      Hold hold;
      if (!c.refuse(fresh.data() / c.refused_file, hold)) {
        std::cout << "skipped, this machine cannot set it up: " << c.name << "\n";
        continue;
      }
      error = commands.error("save_chatgpt_config", {{"config", changed}});
    }
    // fmt::runtime is needed because the pattern comes from the table and is not a compile-time
    // constant.
    EXPECT_EQ(error, fmt::format(fmt::runtime(c.error), (fresh.data() / c.refused_file).string()));
    EXPECT_EQ(commands.ok("get_chatgpt_config"), old_answer);
    EXPECT_EQ(read_text(settings), settings_before);
    EXPECT_EQ(read_text(keys), keys_before);
    // The same config is accepted once the guard is gone, so the refusal came from the guard and
    // not from the values, and the failed save left nothing that blocks a later one.
    ASSERT_EQ(commands.ok("save_chatgpt_config", {{"config", changed}}), "null");
    const Json got = commands.ok_json("get_chatgpt_config");
    EXPECT_EQ(got["apiKey"], c.key);
    EXPECT_EQ(got["model"], c.model);
  }
}

TEST_F(ChatSettings, ClearKeyOfTheFileMovesToTheCredentialStore) {
  write_file(R"({"api_key":"sk-old","enabled":true})");
  auto read = commands.ok_json("get_chatgpt_config");
  EXPECT_EQ(read["apiKey"], "sk-old");
  EXPECT_EQ(read["enabled"], true);
  EXPECT_EQ(read["model"], "gpt-3.5-turbo");
  // Saves back exactly what was read. That rewrites the file without the key and creates the
  // entry, so the last read below can only get the key from the credential store.
  commands.ok("save_chatgpt_config", {{"config", read}});
  EXPECT_EQ(read_text(file()).find("sk-old"), std::string::npos);
  EXPECT_EQ(**secrets::read_credential(kChatKeyCredential), "sk-old");
  EXPECT_EQ(commands.ok_json("get_chatgpt_config")["apiKey"], "sk-old");
}

// Whole numbers beyond 32 bits keep their low 32 bits: 4294967297 is 2^32 + 1 and reads as 1, and
// 4294967446 is 2^32 + 150 and reads as 150, which happens to equal the default. Negative,
// fractional and quoted numbers give the default, but an integer is accepted for the temperature,
// and an empty model is kept because it is still a string.
TEST_F(ChatSettings, EachStoredFieldFallsBackAlone) {
  struct Case {
    const char* file;
    const char* key;
    Json expected;
  } cases[] = {
      {R"({"max_tokens":200.0})", "maxTokens", 150},
      {R"({"max_tokens":-5})", "maxTokens", 150},
      {R"({"max_tokens":"200"})", "maxTokens", 150},
      {R"({"max_tokens":4294967446})", "maxTokens", 150},
      {R"({"max_tokens":4294967297})", "maxTokens", 1},
      {R"({"temperature":1})", "temperature", 1.0},
      {R"({"temperature":"0.7"})", "temperature", 0.3},
      {R"({"enabled":"true"})", "enabled", false},
      {R"({"model":""})", "model", ""},
      {R"({"model":7})", "model", "gpt-3.5-turbo"},
  };
  for (const auto& c : cases) {
    // Opening the stream truncates the file, so it holds only this case's field; the command has
    // to read the file anew on every call for the loop to work.
    write_file(c.file);
    auto read = commands.ok_json("get_chatgpt_config");
    EXPECT_EQ(read[c.key], c.expected) << c.file;
  }
}

TEST_F(ChatSettings, DamagedFileReadsAsDefaults) {
  write_file("{not json");
  EXPECT_EQ(commands.ok("get_chatgpt_config"),
            R"({"apiKey":"","model":"gpt-3.5-turbo","maxTokens":150,"temperature":0.3,"enabled":false})");
}

TEST_F(ChatSettings, RefusedArgumentsWriteNothing) {
  auto lacking = config("sk-x");
  lacking.erase("enabled");
  EXPECT_NE(commands.error("save_chatgpt_config", {{"config", lacking}}).find("missing field `enabled`"),
            std::string::npos);
  // 1e39 is a valid double but exceeds the largest 32-bit float, about 3.4e38.
  EXPECT_NE(commands.error("save_chatgpt_config", {{"config", config("sk-x", 1e39)}}), "");
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(*secrets::read_credential(kChatKeyCredential), std::nullopt);
}

TEST_F(ChatSettings, CommitOptionsAndUsage) {
  {
    // A key in the environment must not show up in the answer, where api_key stays null.
    env::ScopedOverride key("OPENAI_API_KEY", "sk-env");
    EXPECT_EQ(
        commands.ok("get_commit_config"),
        R"({"success":true,"data":{"api_key":null,"model":"gpt-3.5-turbo","input_language":"German",)"
        R"("output_language":"English","commit_style":"conventional","max_length":72,"include_emojis":true,)"
        R"("auto_stage":true,"confirm_before_push":true,"auto_detect_scope":true,"auto_detect_commit_type":true},)"
        R"("error":null})");
  }
  auto cfg = commands.ok_json("get_commit_config")["data"];
  cfg["max_length"] = 100;
  EXPECT_EQ(commands.ok("update_commit_config", {{"config", cfg}}), R"({"success":true,"data":null,"error":null})");
  EXPECT_EQ(commands.ok_json("get_commit_config")["data"]["max_length"], 72);
  // 72.0 has a whole value but is a floating-point number in JSON, so it is refused just as -1 is.
  for (Json bad : {Json(72.0), Json(-1)}) {
    cfg["max_length"] = bad;
    commands.error("update_commit_config", {{"config", cfg}});
  }
  // Puts a valid length back so that the erased field is the only reason for the refusal.
  cfg["max_length"] = 1;
  cfg.erase("auto_detect_commit_type");
  commands.error("update_commit_config", {{"config", cfg}});

  EXPECT_EQ(commands.error("get_openai_usage_stats", {{"apiKey", ""}}), "OpenAI usage figures are not available");
  commands.error("get_openai_usage_stats");
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace halvo::commit
