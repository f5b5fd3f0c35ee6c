// The configuration commands: the built-in values, the store file round trip,
// refused stored values and arguments, the language list.
#include <gtest/gtest.h>

#include "modularity_fixture.h"
#include "platform/store/store.h"
#include "testkit/result_matchers.h"

namespace halvo::modularity {
namespace {

using testing::Commands;
using testing::default_config_json;
using testing::Json;

// The Commands base is built before dirs, so the command harness exists before the data folders
// do. These tests therefore need commands that look up the store when they run, not when they are
// registered.
class ConfigCommands : public ::testing::Test, public Commands {
 protected:
  // gtest builds a new fixture for each test, so a store file written by one test must not be
  // there for the next. The checks that no file exists rest on this.
  test::ScopedDataDirs dirs;
  Json stored_file() { return Json::parse(test::read_file(dirs.data() / "modularity_config.json")); }
  // Writes under the same "config" key that the load command reads, but without going through the
  // save command, so values that command would refuse can be stored. The function must return void
  // because ASSERT macros return from it. A failure here ends the helper, not the calling test.
  void store_raw(Json value) {
    auto store = store::Store::open("modularity_config.json");
    ASSERT_THAT(store, IsOk());
    (*store)->set("config", std::move(value));
    ASSERT_TRUE((*store)->save());
  }
};

TEST_F(ConfigCommands, DefaultsHoldTheBuiltInLists) {
  auto e = commands.ok_json("get_modularity_config");
  EXPECT_EQ(e["success"], true);
  EXPECT_TRUE(e["error"].is_null());
  const auto& relevant = e["data"]["extensions"]["relevant"];
  // "jsx" stands at index 4 and again at 42, so the list has 43 entries with the repeat counted.
  // Sorting it or removing duplicates would break this contract.
  ASSERT_EQ(relevant.size(), 43u);
  EXPECT_EQ(relevant[4], "jsx");
  EXPECT_EQ(relevant[42], "jsx");
  EXPECT_EQ(e["data"]["extensions"]["excluded"].size(), 28u);
  EXPECT_EQ(e["data"]["extensions"]["priority"].size(), 9u);
  // Asked a second time as raw text, because parsing loses what is pinned here: the order of the
  // fields and the way whole floats are written, 8.0 and not 8.
  auto text = commands.ok("get_modularity_config");
  EXPECT_NE(text.find(R"("thresholds":{"loc":300,"warning":200,"critical":500,"complexity":10,"coupling":0.7,)"
                      R"("cohesion":0.3,"risk_score_critical":8.0,"risk_score_high":6.0,"risk_score_medium":4.0})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("analysis":{"max_results":50,"include_metrics":true,"include_trends":true,"show_details":true},)"
                      R"("risk_weights":{"size":0.25,"complexity":0.3,"coupling":0.25,"cohesion":0.2}})"),
            std::string::npos);
  EXPECT_TRUE(text.starts_with(R"({"success":true,"data":{"thresholds":)"));
}

TEST_F(ConfigCommands, SaveThenLoadRoundTripsThroughTheStoreFile) {
  // Nothing stored: the defaults, and no file is written.
  EXPECT_EQ(commands.ok_json("load_modularity_config")["data"], default_config_json());
  // Loading must have no side effect: falling back to the defaults does not create the file.
  EXPECT_FALSE(std::filesystem::exists(dirs.data() / "modularity_config.json"));

  auto config = default_config_json();
  config["thresholds"]["loc"] = 123;
  config["risk_weights"]["coupling"] = 1;  // an integer for a float field
  config["extensions"]["relevant"] = Json::array({"ts"});
  // Unknown keys are put at the top level and inside a section, as each level has to drop its own.
  config["unknown"] = {{"x", 1}};
  config["analysis"]["extra"] = true;
  EXPECT_EQ(commands.ok("save_modularity_config", {{"config", config}}),
            R"({"success":true,"data":null,"error":null})");

  auto file = stored_file();
  ASSERT_TRUE(file.contains("config"));
  // The stored object's keys come back in alphabetical order, so the expected list is sorted. Its
  // four entries also prove that "unknown" was not stored.
  std::vector<std::string> keys;
  for (auto& [k, v] : file["config"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"analysis", "extensions", "risk_weights", "thresholds"}));
  EXPECT_FALSE(file["config"]["analysis"].contains("extra"));

  auto loaded = commands.ok_json("load_modularity_config");
  EXPECT_EQ(loaded["success"], true);
  EXPECT_EQ(loaded["data"]["thresholds"]["loc"], 123);
  EXPECT_EQ(loaded["data"]["extensions"]["relevant"], Json::array({"ts"}));
  EXPECT_FALSE(loaded["data"].contains("unknown"));
  // Compared as text because a parsed 1 equals 1.0. The integer saved above must come back written
  // as a float.
  EXPECT_NE(commands.invoke("load_modularity_config")->find(R"("coupling":1.0,"cohesion":0.2})"), std::string::npos);
  // The defaults stay the defaults.
  EXPECT_EQ(commands.ok_json("get_modularity_config")["data"], default_config_json());
}

TEST_F(ConfigCommands, StoredValuesThatAreNoConfigurationFailToLoad) {
  struct Case {
    Json stored;
    std::string error;
  };
  auto no_weights = default_config_json();
  no_weights.erase("risk_weights");
  auto no_medium = default_config_json();
  no_medium["thresholds"].erase("risk_score_medium");
  // A struct may also be given as an array of its fields in order. Three of the four sections
  // therefore fail on the length, not on the type.
  auto short_array = Json::array({default_config_json()["thresholds"], default_config_json()["extensions"],
                                  default_config_json()["analysis"]});
  const Case cases[] = {
      {no_weights, "Failed to deserialize config: missing field `risk_weights`"},
      {no_medium, "Failed to deserialize config: missing field `risk_score_medium`"},
      {nullptr, "Failed to deserialize config: invalid type: null, expected struct ModularityConfig"},
      {short_array, "Failed to deserialize config: invalid length 3, expected struct ModularityConfig with 4 elements"},
  };
  // Each case replaces the value left by the one before. A stored null is an error, unlike an
  // absent value, which loads as the defaults.
  for (const auto& c : cases) {
    store_raw(c.stored);
    auto e = commands.ok_json("load_modularity_config");
    EXPECT_EQ(e["success"], false);
    EXPECT_TRUE(e["data"].is_null());
    EXPECT_EQ(e["error"], c.error);
  }
}

TEST_F(ConfigCommands, MalformedConfigArgumentsAreRefusedBeforeAnythingIsStored) {
  auto fractional = default_config_json();
  fractional["thresholds"]["loc"] = 300.5;
  auto negative = default_config_json();
  negative["thresholds"]["warning"] = -1;
  // A bad argument is refused by the dispatcher, so it is read with error() and not from an
  // envelope with success false, as a bad stored value is.
  EXPECT_EQ(commands.error("save_modularity_config", {{"config", fractional}}),
            "invalid args `config` for command `save_modularity_config`: invalid type: floating point `300.5`, "
            "expected u64");
  EXPECT_NE(commands.error("save_modularity_config", {{"config", negative}}).find("integer `-1`"), std::string::npos);
  EXPECT_NE(commands.error("save_modularity_config", Json::object()).find("missing"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dirs.data() / "modularity_config.json"));
}

TEST_F(ConfigCommands, SupportedLanguagesAreTheFixedThirteen) {
  EXPECT_EQ(commands.ok("get_supported_languages"),
            R"({"success":true,"data":["rust","typescript","javascript","python","go","java","cpp","csharp","ruby",)"
            R"("php","kotlin","scala","swift"],"error":null})");
}

}  // namespace
}  // namespace halvo::modularity
