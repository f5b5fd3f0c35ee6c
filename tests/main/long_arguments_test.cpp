// Commands given a text of megabytes where a format, a name, a category or a
// path belongs: the error (or the refusal in the answer) quotes only its
// start, through the dispatcher with every subsystem bound.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "main/register_all.h"
#include "support/json/value.h"
#include "support/text/quoted_start.h"
#include "testkit/command_harness.h"
#include "testkit/db_outside.h"
#include "testkit/temp.h"
#include "testkit/outside.h"

namespace halvo::app {
namespace {

using Json = json::Value;

constexpr std::size_t kHuge = 10u << 20;

class LongArguments : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::current_path(work.path()); }
  void TearDown() override { std::filesystem::current_path(old_cwd); }

  test::ScopedDataDirs dirs;
  test::TempDir work{"halvo-long-arguments"};
  std::filesystem::path old_cwd = std::filesystem::current_path();
  test::CommandHarness commands{[](shell::Dispatcher& d) { register_all_commands(d, test::db_outside()); }};
};

TEST_F(LongArguments, ErrorsQuoteTheStartOfWhatTheyWereGiven) {
  const std::string huge(kHuge, 'x');
  const std::string quoted = text::quoted_start(huge);
  struct Case {
    const char* command;
    Json args;
    std::string text;  // the error, or the answer of a command that answers a refusal
  } cases[] = {
      {"export_logs",
       {{"request", {{"format", huge}, {"filter", {{"domains", Json::array()}}}, {"file_path", "out.json"}}}},
       "Unsupported format: " + quoted},
      {"export_logs",
       {{"request", {{"format", "json"}, {"filter", {{"domains", Json::array()}}}, {"file_path", huge}}}},
       "Failed to export logs: Path cannot be resolved: "},
      {"get_commit_types_by_category", {{"category", huge}}, "Unknown category: " + quoted},
      {"delete_commit_type", {{"key", huge}}, "\"Commit type not found: " + quoted + "\""},
      {"delete_git_tag", {{"tagName", "bad name " + huge}}, "Invalid configuration: Invalid tag name: bad name x"},
      {"get_provider_info", {{"params", {{"providerName", huge}}}}, "Unsupported provider: " + quoted},
      {"get_file_count_command",
       {{"targetPath", huge},
        {"includePatterns", Json::array()},
        {"excludePatterns", Json::array()},
        {"includeNodeModules", false},
        {"analyzeTs", false},
        {"analyzeRust", false},
        {"analyzeOther", false}},
       "Target path does not exist: "},
  };
  for (auto& c : cases) {
    auto r = commands.invoke(c.command, std::move(c.args));
    const std::string said = r ? *r : r.error().text();
    EXPECT_LT(said.size(), 1000u) << c.command << ": " << said.substr(0, 300);
    EXPECT_NE(said.find(c.text), std::string::npos) << c.command << ": " << said.substr(0, 600);
  }
}

}  // namespace
}  // namespace halvo::app
