// The stored configuration, its import and export, and the export files.
#include <filesystem>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/file_handlers/configuration_files.h"
#include "platform/env/env.h"
#include "support/json/json.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::code_scalability {
namespace {

namespace fs = std::filesystem;
using env::ScopedOverride;
using ::testing::StartsWith;

// HOME at a fresh folder, no overrides: the config folder is ~/.config.
class ConfigurationFilesTest : public ::testing::Test {
 protected:
  // Runs after home_ and env_ are built, though both are declared further down. With the four
  // folder variables unset, the paths follow from HOME alone, whatever the machine running the
  // tests has set.
  ConfigurationFilesTest() {
    for (auto name : {"HALVO_CONFIG_DIR", "XDG_CONFIG_HOME", "HALVO_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR"})
      env_.push_back(std::make_unique<ScopedOverride>(name, std::nullopt));
    env_.push_back(std::make_unique<ScopedOverride>("HOME", home_.str()));
  }
  fs::path config_file() const { return home_ / ".config/halvo/scalability/config.json"; }
  fs::path exports() const { return home_ / "Documents/halvo/exports"; }

  // Declared before env_ and so destroyed after it: the variables get their old values back while
  // the folder they pointed to still exists.
  test::TempDir home_{"halvo-scal-home"};
  std::vector<std::unique_ptr<ScopedOverride>> env_;
};

TEST_F(ConfigurationFilesTest, LoadSaveResetRoundTrip) {
  EXPECT_EQ(load_scalability_configuration_file().value(), default_scalability_configuration());
  EXPECT_FALSE(fs::exists(config_file()));  // loading writes nothing

  auto changed = default_scalability_configuration();
  // The changes touch a list, a number and a nested flag, so a field of each kind has to survive
  // the round trip.
  changed.default_analysis_methods = {"ast"};
  changed.default_similarity_threshold = 0.65;
  changed.default_file_type_analysis.rust = false;
  ASSERT_TRUE(write_scalability_config_file(changed).has_value());
  EXPECT_EQ(load_scalability_configuration_file().value(), changed);
  const std::string text = test::read_file(config_file());
  // The layout of the stored file is fixed as well: two spaces of indent, the methods first, and
  // no line break at the end.
  EXPECT_TRUE(text.starts_with("{\n  \"default_analysis_methods\": [\n    \"ast\"\n  ],\n")) << text;
  EXPECT_FALSE(text.ends_with("\n"));

  ASSERT_TRUE(remove_scalability_config_file().has_value());
  EXPECT_FALSE(fs::exists(config_file()));
  // The reset removes the file but leaves its folder.
  EXPECT_TRUE(fs::is_directory(config_file().parent_path()));
  EXPECT_EQ(load_scalability_configuration_file().value(), default_scalability_configuration());
  EXPECT_TRUE(remove_scalability_config_file().has_value());  // nothing to remove
}

TEST_F(ConfigurationFilesTest, BadStoredFilesFailTheLoad) {
  fs::create_directories(config_file().parent_path());
  auto value = json::to_value(default_scalability_configuration());
  // An unknown key does not fail the load; a missing one does, as the erased "other" shows next.
  value["comment"] = "ignored";
  home_.write(".config/halvo/scalability/config.json", json::write(value));
  EXPECT_TRUE(load_scalability_configuration_file().has_value());

  value.erase("comment");
  value["default_file_type_analysis"].erase("other");
  // Three ways to fail parsing: no text at all, an object lacking one nested field, and a list of
  // two values where the record has seven.
  for (std::string bad : {std::string(""), json::write(value), std::string("[[\"regex\"], 0.8]")}) {
    home_.write(".config/halvo/scalability/config.json", bad);
    auto r = load_scalability_configuration_file();
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_THAT(r, HasError(StartsWith("Failed to parse configuration: ")));
  }
  home_.write(".config/halvo/scalability/config.json", "[[\"regex\"], 0.8]");
  // A record may be given as a list, so the short one is refused for its length, with the expected
  // seven elements named.
  EXPECT_NE(load_scalability_configuration_file().error().text().find("struct ScalabilityConfiguration with 7 elements"),
            std::string::npos);
  fs::remove(config_file());
  // A folder in the file's place makes the reading itself fail, which must be reported differently
  // from text that does not parse.
  fs::create_directories(config_file());
  EXPECT_TRUE(load_scalability_configuration_file().error().text().starts_with("Failed to read configuration: "));
}

TEST_F(ConfigurationFilesTest, ExportsAndImport) {
  auto config = default_scalability_configuration();
  config.default_max_file_size = 42;
  const std::string pretty = json::to_pretty_text(config);
  // The first write also has to create the exports folder, since home_ starts out empty.
  ASSERT_TRUE(write_scalability_export("mine.json", "old").has_value());
  ASSERT_TRUE(write_scalability_export("mine.json", pretty).has_value());  // replaced
  EXPECT_EQ(test::read_file(exports() / "mine.json"), pretty);
  EXPECT_EQ(import_scalability_configuration((exports() / "mine.json").string()).value(), config);

  auto missing = import_scalability_configuration((home_ / "nope.json").string());
  EXPECT_THAT(missing, HasError(StartsWith("Failed to read configuration file: ")));
  // /dev/zero never reaches an end, so the import has to refuse it with an error instead of
  // reading on for ever.
  EXPECT_TRUE(import_scalability_configuration("/dev/zero").error().text().starts_with("Failed to read configuration file: "));
}

TEST_F(ConfigurationFilesTest, ExportNamesMustBePlainNames) {
  using namespace std::string_literals;
  // Covers the empty name, the dot names, both kinds of slash, an absolute path, a drive prefix
  // and a NUL inside the name. The s suffix knows the literal's length, so the part after the NUL
  // is kept.
  for (std::string bad : {""s, "."s, ".."s, "../x.json"s, "sub/x.json"s, "sub\\x.json"s, "/tmp/x.json"s, "C:x.json"s,
                          "x.json\0y"s}) {
    auto r = write_scalability_export(bad, "data");
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_THAT(r, HasError(StartsWith("Failed to write export file: ")));
  }
  // Names are checked before any folder is made, so a refused export leaves the home folder
  // untouched.
  EXPECT_FALSE(fs::exists(home_ / "Documents"));  // nothing was created
  EXPECT_FALSE(fs::exists(home_ / "Documents/halvo/x.json"));
}

}  // namespace
}  // namespace halvo::code_scalability
