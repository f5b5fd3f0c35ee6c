// The report export: the folder, the file name, the pretty content, and two
// exports in one second.
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/modularity/handlers/analysis_run.h"
#include "domains/admin/code_analysis/modularity/services/export_service.h"
#include "modularity_fixture.h"
#include "support/time/calendar.h"
#include "testkit/command_harness.h"
#include "testkit/result_matchers.h"

namespace halvo::modularity {
namespace {

using testing::Json;
using testing::Project;

TEST(Export, WritesPrettyReportsAndNeverOverwrites) {
  Project project;
  // A clock fixed at 1700000000, which is 2023-11-14 22:13:20 UTC, puts both exports in the same
  // second, so their names collide unless a suffix is added.
  time::TestClock clock(time::from_unix_seconds(1700000000));
  auto result = analyze_modularity_files({}, default_modularity_config(), clock);
  auto first = export_modularity_report(result, clock);
  ASSERT_THAT(first, IsOk());
  // The returned path is relative to the project root, which is why it is joined to the root
  // before the file is read.
  EXPECT_EQ(*first, "reports/modularity_analysis_20231114_221320.json");
  auto second = export_modularity_report(result, clock);
  ASSERT_THAT(second, IsOk());
  EXPECT_EQ(*second, "reports/modularity_analysis_20231114_221320_2.json");
  auto text = test::read_file(project.root() / *first);
  EXPECT_TRUE(text.starts_with("{\n  \"files\": [],\n  \"summary\": {\n    \"total_files\": 0,")) << text;
  EXPECT_NE(text.find("\"file_distribution\": {},"), std::string::npos);
  // The text ends at the closing brace, with no newline after it.
  EXPECT_TRUE(text.ends_with("\n  \"skipped\": []\n}")) << text;
}

TEST(Export, APlainFileNamedReportsFailsWithTheSystemText) {
  Project project;
  // A regular file takes the folder's name, so the error is the system's own text for that case.
  project.write("reports", "not a folder");
  auto r = export_modularity_report(ModularityResult{}, time::system_clock());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Not a directory");
}

TEST(Export, TheCommandReadsTheResultAndDropsUnknownKeys) {
  Project project;
  test::CommandHarness commands{register_modularity_commands};
  auto result = Json::parse(halvo::json::to_text(analyze_modularity_files({}, default_modularity_config(), time::system_clock())));
  result.erase("skipped");  // results of front ends that do not know it still read
  result["extra"] = 1;
  // An enum value may arrive as an object with the variant as its key and null as its content. It
  // is written back as the plain string.
  result["summary"]["risk_assessment"]["level"] = {{"CRITICAL", nullptr}};
  auto e = commands.ok_json("export_modularity_results", {{"results", result}});
  ASSERT_EQ(e["success"], true) << e;
  auto text = test::read_file(project.root() / e["data"].get<std::string>());
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_NE(text.find("\"level\": \"CRITICAL\""), std::string::npos);
  // The five keys are those of the result type: "extra" is gone, and "skipped" is written again
  // although the input lacked it.
  EXPECT_EQ(Json::parse(text).size(), 5u);

  auto lower = result;
  // Variant names are case-sensitive.
  lower["summary"]["risk_assessment"]["level"] = "high";
  EXPECT_NE(commands.error("export_modularity_results", {{"results", lower}}).find("unknown variant `high`"),
            std::string::npos);
  auto fractional = result;
  // 12.0 is a whole number but still a float in JSON, and a count field takes integers only.
  fractional["summary"]["total_files"] = 12.0;
  EXPECT_NE(commands.error("export_modularity_results", {{"results", fractional}}).find("expected u64"),
            std::string::npos);
}

}  // namespace
}  // namespace halvo::modularity
