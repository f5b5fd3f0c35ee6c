// The comment-density commands through the dispatcher, on files in a
// temporary project, and the export formats.
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/comment_density/register.h"
#include "domains/admin/code_analysis/comment_density/services/analysis_service.h"
#include "domains/admin/code_analysis/comment_density/services/directory_service.h"
#include "domains/admin/code_analysis/comment_density/services/export_service.h"
#include "testkit/scoped_cwd.h"
#include "support/json/value.h"
#include "support/time/clock.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/temp.h"

namespace halvo::comment_density {
namespace {

using Json = json::Value;
using test::ScopedCwd;

// Sends the comment-density commands through a dispatcher against files in a temporary project,
// compares the JSON answers and error texts, and calls the CSV and HTML writers directly. The
// fixture holds the data folders, the project folder and the command harness, while config and
// files build the request bodies. A minimum size of 1 is the default here because the test files
// are tiny and the commands' own default would skip them. Directory runs set the working directory
// first, as roots are resolved from the project around it.
Json config(int min_size = 1) {
  return {{"min_file_size", min_size},
          {"include_extensions", Json::array()},
          {"exclude_extensions", Json::array()},
          {"comment_patterns", Json::array()}};
}

// Members are built in this order and destroyed in reverse, so the scoped data folders are in
// place before the commands are registered and stay until the harness is gone.
class DensityCommands : public ::testing::Test {
 protected:
  Json files(std::vector<std::string> paths, Json cfg = config()) {
    return {{"request", {{"file_paths", paths}, {"config", cfg}, {"include_details", false}}}};
  }

  test::ScopedDataDirs data_dirs;
  test::TempDir dir;
  test::CommandHarness commands{register_comment_density_commands};
};

// Both analyses take their start, end and timestamp from the room's clock.
TEST(DensityCommandsClock, TheMetadataCarriesTheRoomsTime) {
  test::ScopedDataDirs data_dirs;
  test::TempDir dir;
  ScopedCwd cwd(dir.path());
  const auto file = dir.write("src/a.ts", "// one\nconst a = 1;\n");
  // The extra 900 milliseconds show that the seconds are cut off, not rounded up: 1740787200.9
  // must be reported as 1740787200, which is midnight UTC on 1 March 2025.
  const time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200) + std::chrono::milliseconds(900));
  // The fixture's harness registers the commands without this clock, so the test builds its own.
  test::CommandHarness commands{
      [&](shell::Dispatcher& d) { register_comment_density_commands(d, test::outside().with_clock(clock)); }};
  struct Case {
    const char* command;
    Json request;
  };
  const std::vector<Case> cases = {
      {"analyze_comment_density", {{"file_paths", {file.string()}}, {"config", config()}, {"include_details", false}}},
      {"analyze_comment_density_dirs",
       {{"roots", {"src"}},
        {"include_patterns", Json::array()},
        {"exclude_patterns", Json::array()},
        {"use_defaults", true},
        {"include_details", false},
        {"config", config()}}},
  };
  for (const auto& c : cases) {
    auto r = commands.ok_json(c.command, {{"request", c.request}});
    EXPECT_EQ(r["metadata"]["start_time"], 1740787200) << c.command;
    EXPECT_EQ(r["metadata"]["end_time"], 1740787200) << c.command;
    EXPECT_EQ(r["metadata"]["timestamp"], "2025-03-01 00:00:00") << c.command;
  }
}

TEST_F(DensityCommands, FileListAnalysis) {
  // Three comment lines of seven give 42.857..., reported as 42.86.
  auto seven = dir.write("seven.rs", "// a\n// b\n// c\nfn a() {}\nfn b() {}\nfn c() {}\nfn d() {}\n");
  // At 99 bytes this is one short of the default minimum of 100, yet large enough for the minimum
  // of 5 used first.
  auto small = dir.write("small.ts", std::string(99, 'x'));
  // Exactly 5 bytes long, so the minimum of 5 does not skip it and the invalid byte is really
  // read.
  auto latin1 = dir.write("bad.js", "// \xff\n");
  auto r = commands.ok_json("analyze_comment_density",
                            files({seven.string(), small.string(), latin1.string(), dir.str()}, config(5)));
  const auto& f = r["file_results"];
  // Unreadable entries do not fail the command: each path gets a record at its own position, the
  // directory included.
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0]["density"], 42.86);
  EXPECT_EQ(f[0]["file_type"], "rust");
  EXPECT_EQ(f[0]["status"], "Success");
  EXPECT_EQ(f[1]["status"], "Success");
  EXPECT_EQ(f[2]["status"]["Error"], "IO error: stream did not contain valid UTF-8");
  EXPECT_EQ(f[2]["file_type"], "unknown");
  EXPECT_EQ(f[3]["status"]["Error"], "IO error: Is a directory");
  EXPECT_EQ(r["summary"]["total_files"], 4);
  EXPECT_EQ(r["summary"]["ratio_distribution"]["total_files"], 0);
  // Two of the four entries, the invalid text and the directory, ended in an error: 2 / 4.
  EXPECT_EQ(r["metadata"]["error_rate"], 0.5);

  // The default minimum skips a 99-byte file.
  auto defaults = commands.ok_json("get_default_config");
  auto skipped = commands.ok_json("analyze_comment_density", files({small.string()}, defaults));
  EXPECT_EQ(skipped["file_results"][0]["status"]["Skipped"], "File too small");
  EXPECT_EQ(skipped["file_results"][0]["file_type"], "skipped");
  EXPECT_EQ(skipped["file_results"][0]["size"], 99);
}

TEST_F(DensityCommands, FileListRejections) {
  auto a = dir.write("a.rs", "// a\n");
  // The first case breaks two rules and shows which is reported: the empty list comes before the
  // zero minimum. The path with a NUL is built with an explicit length, as the literal would
  // otherwise end at that byte. It must not be cut back to a.rs, which exists, and the answer
  // shows the NUL escaped.
  const std::pair<Json, std::string> cases[] = {
      {files({}, config(0)), R"({"InvalidInput":"No file paths provided"})"},
      {files({a.string(), "  \t", "missing.rs"}), R"({"InvalidInput":"File path cannot be empty"})"},
      {files({a.string(), "missing.rs"}), R"({"NotFound":"File not found: missing.rs"})"},
      {files({a.string() + std::string("\0x", 2)}),
       R"({"NotFound":"File not found: )" + a.string() + R"(\u0000x"})"},
      {files({a.string()}, config(0)), R"({"InvalidInput":"Minimum file size must be greater than 0"})"},
  };
  for (const auto& [args, text] : cases) EXPECT_EQ(commands.error("analyze_comment_density", args), text);
  // A request that does not read stops in the shell.
  EXPECT_NE(commands.error("analyze_comment_density", {{"request", {{"file_paths", Json::array()}}}})
                .find("missing field `config`"),
            std::string::npos);
}

TEST_F(DensityCommands, DirectoryAnalysis) {
  dir.write("package.json", "{}");
  dir.write("src-vessa/src/lib.rs", "// doc\nfn a() {}\n");
  for (int i = 0; i < 25; ++i) {
    std::string body;
    // File i has i comment lines out of 25, so its density is 4 * i percent. The ten worst are the
    // densest, f24 down to f15: 96.0 to 60.0.
    for (int k = 0; k < 25; ++k) body += k < i ? "// c\n" : "x;\n";
    dir.write("src/f" + std::to_string(i) + ".ts", body);
  }
  // Adds the 26th file. The minimum of 0 in the request keeps it from being skipped, and unlike
  // the file-list command this one accepts 0.
  dir.write("src/empty.ts", "");
  // The run starts in a subfolder, yet finds src beside it: the roots belong to the project folder
  // above.
  ScopedCwd cwd(dir.path() / "src-vessa");
  Json request = {{"roots", Json::array()}, {"include_patterns", Json::array()}, {"exclude_patterns", Json::array()},
                  {"use_defaults", true},   {"include_details", false},         {"config", config(0)}};
  auto r = commands.ok_json("analyze_comment_density_dirs", {{"request", request}});
  EXPECT_EQ(r["all_files"].size(), 26u);
  ASSERT_EQ(r["worst_files"].size(), 10u);
  EXPECT_EQ(r["worst_files"][0]["density"], 96.0);
  EXPECT_EQ(r["worst_files"][9]["density"], 60.0);
  EXPECT_EQ(r["total_summary"]["ratio_distribution"]["total_files"], 26);
  // The Rust file under src-vessa is not picked up when no root is named, so TypeScript is the
  // only language.
  ASSERT_EQ(r["language_summaries"].size(), 1u);
  EXPECT_EQ(r["language_summaries"][0]["language"], "typescript");

  // Without a configuration the default one skips small files; the
  // back-end root reads Rust.
  request.erase("config");
  // The one file there is 17 bytes long, below the default minimum of 100.
  request["roots"] = {"src-vessa"};
  auto back = commands.ok_json("analyze_comment_density_dirs", {{"request", request}});
  ASSERT_EQ(back["all_files"].size(), 1u);
  EXPECT_EQ(back["all_files"][0]["status"]["Skipped"], "File too small");
  EXPECT_EQ(back["metadata"]["config"]["min_file_size"], 100);

  // Equal densities keep their walk order among the worst files.
  for (const char* name : {"same1.ts", "same2.ts", "same3.ts"}) dir.write(std::string("src/") + name, "// a\nb;\n");
  request["roots"] = {"src"};
  request["include_patterns"] = {"**/same*.ts"};
  request["config"] = config();
  auto same = commands.ok_json("analyze_comment_density_dirs", {{"request", request}});
  ASSERT_EQ(same["worst_files"].size(), 3u);
  EXPECT_EQ(same["worst_files"][2]["density"], 50.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(same["worst_files"][i]["path"], same["all_files"][i]["path"]);
  // Cleared so that the next request fails because of its root and not because of a leftover
  // pattern.
  request["include_patterns"] = Json::array();

  request["roots"] = {"nope"};
  auto text = commands.error("analyze_comment_density_dirs", {{"request", request}});
  // Only the start is compared, as the message goes on with the working directory, which differs
  // from run to run.
  EXPECT_TRUE(text.starts_with(R"({"InvalidInput":"No files matched. cwd=)")) << text;

  EXPECT_EQ(commands.ok_json("get_supported_file_types"),
            Json::parse(R"(["js","ts","jsx","tsx","rs","py","java","cpp","c","cs","php","go"])"));
  EXPECT_EQ(commands.ok_json("get_project_root"), dir.str());
}

// One record for each outcome: success, skipped and error. The summary is set by hand and does not
// follow from the records, so the exports must print it as given and not work it out again.
AnalysisResult sample() {
  AnalysisResult r;
  r.summary.total_files = 3;
  r.summary.avg_density = 12.5;
  // The name holds an ampersand and quotes for the CSV and HTML escaping, and 33.333 has to come
  // out with two decimals.
  r.file_results.push_back({"src/a&b \"x\".ts", 120, 10, 3, 33.333, "typescript", AnalysisStatus::success()});
  r.file_results.push_back({"src/<b>.rs", 99, 0, 0, 0, "skipped", AnalysisStatus::skipped("File too small")});
  r.file_results.push_back({"c.js", 0, 0, 0, 7, "unknown", AnalysisStatus::error("IO error: x")});
  return r;
}

// Files are counted on several workers: the answer is the one file-by-file counting in
// walk order gives, file for file, on a tree of many files of every kind of outcome.
TEST_F(DensityCommands, DirectoryRunOnWorkersMatchesFileByFile) {
  dir.write("package.json", "{}");
  for (int i = 0; i < 400; ++i) {
    std::string body;
    for (int k = 0; k < i % 37; ++k) body += k % (1 + i % 5) == 0 ? "// c\n" : "x = \"// no\";\n";
    if (i % 50 == 7) body += "// \xff\n";  // not UTF-8
    const char* ext[] = {"ts", "js", "py", "rs"};
    dir.write("src/m" + std::to_string(i % 9) + "/f" + std::to_string(i) + "." + ext[i % 4], body);
  }
  ScopedCwd cwd(dir.path());
  // With a minimum of 20 bytes the shortest files are skipped: i = 1 yields a single comment line
  // of 5 bytes.
  Json request = {{"roots", {"src"}},     {"include_patterns", Json::array()}, {"exclude_patterns", Json::array()},
                  {"use_defaults", true}, {"include_details", false},         {"config", config(20)}};
  auto r = commands.ok_json("analyze_comment_density_dirs", {{"request", request}});
  // The request sent to the command is read into its typed form, so the walk and the file-by-file
  // count use the same roots, patterns and configuration.
  auto typed = halvo::json::from_text<DirectoryAnalysisRequest>(request.dump());
  ASSERT_THAT(typed, IsOk());
  auto paths = walk_comment_density_roots(*typed);
  ASSERT_THAT(paths, IsOk());
  ASSERT_EQ(r["all_files"].size(), paths->size());
  // The 400 files are spread evenly over four extensions, and the 100 ending in .rs drop out.
  ASSERT_EQ(paths->size(), 300u);  // the default patterns read Rust only below src-vessa
  for (std::size_t i = 0; i < paths->size(); ++i) {
    const Json one = Json::parse(halvo::json::to_text(analyze_file_density((*paths)[i], *typed->config)));
    // Compared by position, so a right record in the wrong place fails too.
    ASSERT_EQ(r["all_files"][i], one) << i;
  }
}

TEST(DensityExport, CsvAndHtml) {
  // Text columns are quoted and a quote inside them is doubled, numbers stand bare, and the
  // density has two decimals even for 0 and 7.
  EXPECT_EQ(write_density_csv(sample()),
            "File Path,Size (bytes),Total Lines,Comment Lines,Density (%),File Type,Status\n"
            "\"src/a&b \"\"x\"\".ts\",120,10,3,33.33,\"typescript\",\"Success\"\n"
            "\"src/<b>.rs\",99,0,0,0.00,\"skipped\",\"Skipped: File too small\"\n"
            "\"c.js\",0,0,0,7.00,\"unknown\",\"Error: IO error: x\"\n");
  EXPECT_EQ(write_density_csv(AnalysisResult{}),
            "File Path,Size (bytes),Total Lines,Comment Lines,Density (%),File Type,Status\n");

  std::string page = write_density_html(sample());
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html>\n<head>\n<title>Comment Density Analysis Report</title>\n"));
  EXPECT_NE(page.find("<p><strong>Total Files:</strong> 3</p>\n<p><strong>Average Density:</strong> 12.50%</p>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>src/a&amp;b &quot;x&quot;.ts</td><td>120</td><td>10</td><td>3</td><td>33.33</td>"
                      "<td>typescript</td><td>Success</td></tr>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<td>src/&lt;b&gt;.rs</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>Skipped: File too small</td>"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</tr>\n</table>\n</body>\n</html>"));
  std::string empty = write_density_html(AnalysisResult{});
  // Without records the page is a fixed frame, so its line count is fixed; the closing tag has no
  // line break after it.
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 19);
  EXPECT_TRUE(empty.ends_with("</th></tr>\n</table>\n</body>\n</html>"));
}

TEST_F(DensityCommands, ExportWritesInsideTheExportFolders) {
  // The command takes the results as JSON from its caller, so the record makes that round trip
  // first.
  auto results = Json::parse(::halvo::json::to_text(sample()));
  auto docs = data_dirs.documents();
  // The test has to create the folder itself, because the export does not make missing folders, as
  // the no/such case below shows.
  std::filesystem::create_directories(docs);
  auto out = (docs / "r.csv").string();
  // The format name is matched without regard to case: CSV, html, Json and json are all accepted
  // in this test.
  EXPECT_EQ(commands.ok_json("export_analysis_results", {{"results", results}, {"format", "CSV"}, {"outputPath", out}}),
            "Results exported to CSV: " + out);
  EXPECT_TRUE(test::read_file(out).starts_with("File Path,Size (bytes),"));
  auto page = (docs / "r.html").string();
  EXPECT_EQ(
      commands.ok_json("export_analysis_results", {{"results", results}, {"format", "html"}, {"outputPath", page}}),
      "Results exported to HTML: " + page);
  EXPECT_NE(test::read_file(page).find("a&amp;b"), std::string::npos);
  // JSON, written twice: the second content replaces the first.
  auto data = (docs / "r.json").string();
  commands.ok_json("export_analysis_results", {{"results", results}, {"format", "Json"}, {"outputPath", data}});
  results["summary"]["total_files"] = 7;
  commands.ok_json("export_analysis_results", {{"results", results}, {"format", "json"}, {"outputPath", data}});
  auto written = test::read_file(data);
  // JSON is written indented by two spaces, with the summary first and no line break at the end.
  EXPECT_TRUE(written.starts_with("{\n  \"summary\": {\n    \"total_files\": 7,")) << written;
  EXPECT_FALSE(written.ends_with("\n"));

  EXPECT_EQ(commands.error("export_analysis_results", {{"results", results}, {"format", "Xml"}, {"outputPath", data}}),
            R"({"InvalidInput":"Unsupported export format: Xml"})");
  EXPECT_TRUE(commands
                  .error("export_analysis_results",
                         {{"results", results}, {"format", "csv"}, {"outputPath", (docs / "no/such/r.csv").string()}})
                  .starts_with(R"({"IoError":)"));
  // The failed export must not leave even the first missing folder behind.
  EXPECT_FALSE(std::filesystem::exists(docs / "no"));
  // Outside the Documents and data folders nothing is written.
  auto outside = (dir.path() / "r.csv").string();
  EXPECT_TRUE(
      commands.error("export_analysis_results", {{"results", results}, {"format", "csv"}, {"outputPath", outside}})
          .starts_with(R"({"PermissionError":"Path is outside the allowed folders)"));
  EXPECT_FALSE(std::filesystem::exists(outside));
  // A directory result is no AnalysisResult.
  EXPECT_NE(commands
                .error("export_analysis_results",
                       {{"results", {{"all_files", Json::array()}}}, {"format", "csv"}, {"outputPath", out}})
                .find("invalid args `results`"),
            std::string::npos);
}

}  // namespace
}  // namespace halvo::comment_density
