// Whole scalability runs and the commands around them, on project folders of their own.
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/analysis_run.h"
#include "domains/admin/code_analysis/code_scalability/analysis/function_scanner.h"
#include "domains/admin/code_analysis/code_scalability/register.h"
#include "platform/shell/events.h"
#include "scalability_fixture.h"
#include "support/json/json.h"
#include "support/json/value.h"
#include "support/time/clock.h"
#include "testkit/command_harness.h"
#include "testkit/event_recorder.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"

namespace halvo::code_scalability {
namespace {

// The test kit's clock, which stands still: no budget runs out.
const time::Clock& run_clock() { return halvo::test::outside().time(); }

using Json = json::Value;
using testing::parsed;
using testing::ScalabilityProject;
namespace fs = std::filesystem;

// Each test gets a project folder, a recorder for the scalability_analysis events and a harness
// with the scalability commands registered. A test writes its sources into the project, invokes a
// command with the arguments from args(), and checks both the JSON answer and the events recorded
// on the way. The recorder keeps collecting for the whole test, so one that starts a second run
// has to tell the new events from the old.
class ScalabilityRunTest : public ::testing::Test {
 protected:
  // Builds the full set of ten arguments of the analyze command, with no patterns and only Rust
  // switched on. Tests for other inputs change or erase keys of the returned object;
  // get_file_count_command is invoked without the methods, threshold and size keys.
  Json args(std::string target, std::vector<std::string> methods) const {
    return {{"targetPath", target},  {"includePatterns", Json::array()}, {"excludePatterns", Json::array()},
            {"analysisMethods", methods}, {"similarityThreshold", 0.8}, {"maxFileSize", 1048576},
            {"includeNodeModules", false}, {"analyzeTs", false},       {"analyzeRust", true},
            {"analyzeOther", false}};
  }

  // Members are built in this order and destroyed in reverse, so the folder exists before the
  // commands are registered and goes away last.
  ScalabilityProject project;
  test::EventRecorder events{"scalability_analysis"};
  test::CommandHarness commands{register_scalability_commands};
};

TEST_F(ScalabilityRunTest, SameFunctionInThreeFiles) {
  // The only_ functions differ from each other and from a and b, so a search that simply reported
  // everything would give eight entries instead of six.
  project.write("src/one.rs", "fn a() -> u8 { 1 }\nfn b() {}\nfn only_one() { println!(\"first file, nothing alike\"); }\n");
  project.write("src/two.rs", "fn a() -> u8 { 1 }\nfn b() {}\nfn only_two() -> Vec<u64> { (0..400).collect() }\n");
  project.write("src/three.rs", "fn a() -> u8 { 1 }\nfn b() {}\n");
  // The target is relative and is resolved against the project's folder, as the "missing" case in
  // StopRequests shows with its full path.
  auto answer = commands.invoke("analyze_code_scalability_command", args("./src", {"regex"}));
  ASSERT_THAT(answer, IsOk());
  auto result = Json::parse(*answer);

  // a and b of every file; neither only_ function is alike anything.
  ASSERT_EQ(result["duplicate_functions"].size(), 6u) << result.dump(1);
  // A multiset keeps repeated names; a plain set would shrink the six entries to two names and
  // hide a lost copy.
  std::multiset<std::string> names;
  for (const auto& d : result["duplicate_functions"]) {
    names.insert(d["name"].get<std::string>());
    EXPECT_EQ(d["similarity"], 1.0);
    // Three copies of a make three entries with one location each, not one entry listing three
    // places.
    EXPECT_EQ(d["locations"].size(), 1u);
  }
  EXPECT_EQ(names, (std::multiset<std::string>{"a", "a", "a", "b", "b", "b"}));
  EXPECT_EQ(result["metadata"]["total_files"], 3);
  // The lines add up per file: 3 + 3 + 2.
  EXPECT_EQ(result["metadata"]["total_lines"], 8);
  EXPECT_EQ(result["metadata"]["methods_used"], Json::array({"Regex"}));
  // The percentage is not capped at 100: six duplicate entries in three small files already reach
  // 200.
  EXPECT_EQ(result["complexity_metrics"]["duplication_percentage"], 200.0);
  EXPECT_EQ(result["complexity_metrics"]["cyclomatic_complexity"].size(), 3u);
  EXPECT_EQ(result["recommendations"][0]["title"], "Extract Duplicate Functions");
  EXPECT_EQ(result["recommendations"][1]["description"], "Code duplication is 200.0%, consider refactoring");

  // Events are compared by position, so the order in which the run sends them is part of what is
  // fixed here.
  auto ev = parsed(events.payloads());
  // For N = 3 files that is one Started, two events for each file (Analyzing, then Analyzed) and
  // one Completed: 1 + 6 + 1. The pair of the first file is therefore ev[1] and ev[2].
  ASSERT_EQ(ev.size(), 8u);  // 2N + 2
  EXPECT_EQ(ev.front()["status"], "Started");
  EXPECT_EQ(ev.front()["message"], "Starting analysis of 3 files");
  EXPECT_EQ(ev.front()["current_method"], "Initializing");
  EXPECT_EQ(ev[1]["status"], "InProgress");
  EXPECT_EQ(ev[1]["message"], "Analyzing file 1/3");
  EXPECT_EQ(ev[1]["current_method"], "Starting");
  EXPECT_EQ(ev[2]["message"], "Analyzed 1/3 files");
  EXPECT_EQ(ev[2]["progress"]["files_processed"], 1);
  // A third has no exact double, so this share is compared with a tolerance, while the closing 100
  // is compared exactly.
  EXPECT_NEAR(ev[2]["progress"]["percentage"].get<double>(), 100.0 / 3.0, 1e-9);
  EXPECT_EQ(ev.back()["status"], "Completed");
  EXPECT_EQ(ev.back()["message"], "Analysis completed successfully");
  EXPECT_EQ(ev.back()["progress"]["percentage"], 100.0);
  EXPECT_EQ(ev.back()["interim_results"]["duplicates_found"], 6);
  EXPECT_EQ(ev.back()["event_type"], "analysis_event");
  EXPECT_EQ(ev.back()["current_file"], "");

  // The report of the answer reads back through the result records.
  auto report = commands.invoke("generate_scalability_report_command", {{"results", result}});
  ASSERT_THAT(report, IsOk());
  // The report comes back as a JSON string. Parsing it turns the escaped line breaks into real
  // ones, which the searches below depend on.
  const std::string text = Json::parse(*report).get<std::string>();
  EXPECT_TRUE(text.starts_with("# Code Scalability Analysis Report\n\nGenerated: ")) << text;
  EXPECT_NE(text.find("Files analyzed: 3\nTotal lines: 8\n"), std::string::npos);
  EXPECT_NE(text.find("### a\nSimilarity: 100.00%\n"), std::string::npos);
}

// A Rust function of `lines` lines as real code has them (statements of about 60
// characters), under the given names of the function, its parameter and its sum.
std::string rust_function(const std::string& name, int lines, const std::string& input = "orders",
                          const std::string& sum = "total") {
  // Doubled braces are fmt's escape for one literal brace, so the line ends in a single opening
  // brace.
  std::string f = fmt::format("pub fn {}({}: &[Order], rate: f64) -> Result<f64, String> {{\n", name, input);
  f += fmt::format("    let mut {} = 0.0;\n", sum);
  // Four lines are fixed: the signature, the let, the Ok and the closing brace. For 12 lines the
  // loop adds 8 statements, and 1 + 1 + 8 + 2 gives 12. The blank line after the function is not
  // counted, and fewer than 4 lines cannot be produced.
  for (int k = 0; k < lines - 4; ++k)
    f += fmt::format("    {} += {}.get({}).map_or(0.0, |o| o.amount) * {}.5;\n", sum, input, k, k % 7);
  f += fmt::format("    Ok({} * rate)\n}}\n\n", sum);
  return f;
}

// Functions of 22 and 40 lines (over 1,000 and 2,000 characters) copied verbatim into a
// second file and renamed (function, parameter and variable) into a third are found by
// the run's search across files and by the search within one file; a renamed long copy
// is as alike as a renamed short one.
TEST_F(ScalabilityRunTest, LongVerbatimAndRenamedCopiesAreFound) {
  // The shortest size is the yardstick for the renamed copies; the other two pass 1,000 and 2,000
  // characters, where a search that treats long texts differently would show it.
  const int sizes[] = {12, 22, 40};
  std::string originals, verbatim, renamed;
  for (int lines : sizes) {
    originals += rust_function(fmt::format("sum_{}", lines), lines);
    verbatim += rust_function(fmt::format("sum_{}", lines), lines);
    renamed += rust_function(fmt::format("weigh_{}", lines), lines, "items", "acc");
  }
  project.write("src/a.rs", originals);
  project.write("src/b.rs", verbatim);
  project.write("src/c.rs", renamed);
  // The body lengths are checked first, because a change to rust_function could otherwise leave
  // the test passing without a long body in it.
  const auto bodies = scan_functions(originals);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_LT(bodies[0].body.size(), 1000u);
  EXPECT_GT(bodies[1].body.size(), 1000u);
  EXPECT_GT(bodies[2].body.size(), 2000u);

  auto answer = commands.invoke("analyze_code_scalability_command", args("./src", {"regex"}));
  ASSERT_THAT(answer, IsOk());
  const auto duplicates = Json::parse(*answer)["duplicate_functions"];
  std::map<std::string, double> found;  // "file:name" -> similarity
  for (const auto& d : duplicates)
    found[fs::path(d["locations"][0]["file_path"].get<std::string>()).filename().string() + ":" +
          d["name"].get<std::string>()] = d["similarity"].get<double>();
  // Nine keys are three files times three sizes. Entries with the same key fall together in the
  // map, so this proves that each function was found, not how many entries the list holds.
  ASSERT_EQ(found.size(), 9u) << duplicates.dump(1);
  for (int lines : sizes) {
    // The two verbatim copies score exactly 1.0 on both sides, although a less similar renamed
    // copy is in the project too.
    EXPECT_EQ(found[fmt::format("a.rs:sum_{}", lines)], 1.0) << lines;
    EXPECT_EQ(found[fmt::format("b.rs:sum_{}", lines)], 1.0) << lines;
    // weigh_12 is the baseline: its similarity must hold for the longer bodies within 0.02. In the
    // round for 12 lines the value is compared with itself, so only the threshold check tells
    // anything there.
    const double short_one = found["c.rs:weigh_12"], this_one = found[fmt::format("c.rs:weigh_{}", lines)];
    // 0.8 is the similarityThreshold that args() sends.
    EXPECT_GE(this_one, 0.8) << lines;
    EXPECT_NEAR(this_one, short_one, 0.02) << lines;
  }

  // Within one file: each original with its renamed copy after it.
  std::string both;
  // The text alternates x and y by size: x12, y12, x22, y22, x40, y40. The originals thus stand at
  // the even positions of a scan.
  for (int lines : sizes) both += rust_function("x", lines) + rust_function("y", lines, "items", "acc");
  const auto pairs = find_duplicate_functions(run_clock(), both, "both.rs", 0.8);
  // Three pairs and no more: functions of different sizes must not be matched with each other at
  // 0.8.
  ASSERT_EQ(pairs.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    // All originals are called x, so a pair is identified by its body. Pair k = 1 must start with
    // scanned function 2, the x of 22 lines.
    EXPECT_EQ(pairs[k].locations[0].content, scan_functions(both)[2 * k].body) << k;
    EXPECT_NEAR(pairs[k].similarity, pairs[0].similarity, 0.02) << k;
  }
}

// The command writes its answer while the advice is still being made, into a buffer of
// its own: the text is the run's result as the JSON writer gives it, also for an answer of
// megabytes with every list and every advice filled.
TEST_F(ScalabilityRunTest, AnswerIsTheTextOfTheRunsResult) {
  // 150 files with 8 generated functions each give 1,200 functions, enough to push the answer over
  // the size asserted below.
  for (int f = 0; f < 150; ++f) {
    std::string text = "use std::collections::HashMap;\n\n";
    for (int j = 0; j < 8; ++j) {
      // t runs from 0 to 22 and decides the whole body, so bodies repeat every 23 functions.
      // Function 0 and function 23 (f = 2, j = 7) differ only in name, which gives the run plenty
      // of duplicates.
      const int t = (f * 8 + j) % 23;
      text += fmt::format("pub fn item_{}_{}(input: &[u32]) -> Result<u32, String> {{\n", f, j);
      // Bodies have 8 to 12 of these statements. Each ends in a comment with quotes, a backslash
      // and a non-ASCII letter, so the answer's text depends on correct escaping.
      for (int s = 0; s < 8 + t % 5; ++s)
        text += fmt::format("    let v{} = input.get({}).copied().unwrap_or({}); // \"{}\" \\ é\n", s, s, (t * (s + 3)) % 97, t);
      text += fmt::format("    if v0 > {} {{ Ok(v0) }} else if v1 > 3 {{ Ok(v1) }} else {{ Err(\"no\".into()) }}\n}}\n\n", t);
    }
    // Every third file gets 55 loops with a condition, the others as many comment lines. The files
    // stay equally long in this part while their branching differs widely.
    for (int k = 0; k < 55; ++k) text += f % 3 == 0 ? "    while a && b {}\n" : "    // filler\n";
    text += "match x { _ => {} }\nfn tail() {}\n";
    project.write(fmt::format("src/m{}.rs", f), text);
  }
  auto a = args("./src", {"regex", "fuzzy", "ast", "semantic", "structural"});
  auto answer = commands.invoke("analyze_code_scalability_command", a);
  ASSERT_THAT(answer, IsOk());
  // Over 2 MiB, so the comparison really covers a large answer and not one that would fit a small
  // buffer.
  ASSERT_GT(answer->size(), std::size_t{2} << 20);

  // The same run as the command's, asked for directly. The similarity threshold is not set here,
  // so the texts can only agree if the request's default finds the same as the 0.8 sent by args().
  ScalabilityRequest request{.target_path = (project.root() / "src").string(),
                             .analysis_methods = {AnalysisMethod::Regex, AnalysisMethod::Fuzzy, AnalysisMethod::Ast,
                                                  AnalysisMethod::Semantic, AnalysisMethod::Structural},
                             .max_file_size = 1048576,
                             .analyze_rust = true};
  auto result = run_scalability_analysis(time::system_clock(), request, CancelSlot{});
  ASSERT_THAT(result, IsOk());
  // These checks make sure that the lists are filled; an equal but empty list would prove little
  // about how it is written.
  ASSERT_FALSE(result->duplicate_functions.empty());
  ASSERT_FALSE(result->similar_patterns.empty());
  ASSERT_EQ(result->recommendations.size(), 4u);
  ASSERT_GT(result->refactoring_opportunities.size(), 2u);

  // The run's own time and clock reading aside.
  auto parsed_answer = Json::parse(*answer);
  // Two runs differ in when they ran and how long they took. Both values are taken over from the
  // answer, which leaves all other fields to be compared as they are.
  result->metadata.timestamp = parsed_answer["metadata"]["timestamp"].get<std::string>();
  result->metadata.duration = parsed_answer["metadata"]["duration"].get<std::uint64_t>();
  const std::string expected = halvo::json::to_text(*result);
  // Sizes are compared first for a short message. The texts are compared inside EXPECT_TRUE, since
  // EXPECT_EQ would print megabytes on a mismatch.
  ASSERT_EQ(answer->size(), expected.size());
  EXPECT_TRUE(*answer == expected);
}

// The answer and every event are stamped by the clock the room was built with.
TEST(ScalabilityRunClock, TheAnswerAndItsEventsCarryTheRoomsTime) {
  ScalabilityProject project;
  project.write("src/one.rs", "fn a() -> u8 { 1 }\n");
  project.write("src/two.rs", "fn a() -> u8 { 1 }\n");
  test::EventRecorder events{"scalability_analysis"};
  // 1740787200 seconds after the epoch is midnight UTC on 1 March 2025, and the 250 microseconds
  // must appear as .000250 in the stamps. The clock is declared before the harness and so outlives
  // the commands that read it.
  const time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200) + std::chrono::microseconds(250));
  // Registers the commands with the kit's surroundings but this clock in place of theirs, which
  // the fixture's harness does not do.
  test::CommandHarness commands{
      [&](shell::Dispatcher& d) { register_scalability_commands(d, test::outside().with_clock(clock)); }};
  const Json a = {{"targetPath", "./src"},     {"includePatterns", Json::array()}, {"excludePatterns", Json::array()},
                  {"analysisMethods", {"regex"}}, {"similarityThreshold", 0.8},       {"maxFileSize", 1048576},
                  {"includeNodeModules", false}, {"analyzeTs", false},               {"analyzeRust", true},
                  {"analyzeOther", false}};
  auto answer = commands.invoke("analyze_code_scalability_command", a);
  ASSERT_THAT(answer, IsOk());
  EXPECT_EQ(Json::parse(*answer)["metadata"]["timestamp"], "2025-03-01T00:00:00.000250Z");
  auto ev = parsed(events.payloads());
  // Two files give 2 * 2 + 2 events.
  ASSERT_EQ(ev.size(), 6u);
  for (const auto& e : ev) EXPECT_EQ(e["timestamp"], "2025-03-01T00:00:00.000250Z") << e.dump();
}

TEST_F(ScalabilityRunTest, EmptyFolderAndUnreadableFiles) {
  std::filesystem::create_directories(project.root() / "empty");
  auto answer = commands.invoke("analyze_code_scalability_command", args("empty", {"regex", "fuzzy"}));
  ASSERT_THAT(answer, IsOk());
  // Searched in the raw text, so the written form is fixed too: with no files the share is a plain
  // 0.0, not the outcome of a division by zero.
  EXPECT_NE(answer->find("\"duplication_percentage\":0.0"), std::string::npos) << *answer;
  auto ev = parsed(events.payloads());
  // With N = 0 only Started and Completed remain of the 2N + 2 events.
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0]["message"], "Starting analysis of 0 files");
  EXPECT_EQ(ev[1]["progress"]["total_files"], 0);
  // A run over nothing still ends at 100 percent.
  EXPECT_EQ(ev[1]["progress"]["percentage"], 100.0);
  auto empty = Json::parse(*answer);
  EXPECT_TRUE(empty["recommendations"].empty());
  EXPECT_TRUE(empty["refactoring_opportunities"].empty());
  // A result with empty lists is valid input for the report, unlike the empty object refused in
  // ConfigurationAndExportCommands.
  EXPECT_TRUE(commands.invoke("generate_scalability_report_command", {{"results", empty}}).has_value());

  // The byte 0xFF cannot occur in UTF-8, so this file fails to read as text while its neighbour is
  // analyzed.
  project.write("bad/a.rs", "fn \xff() {}\n");
  project.write("bad/b.rs", "match x {}\n");
  ScalabilityRequest request{.target_path = (project.root() / "bad").string(),
                             .analysis_methods = {AnalysisMethod::Ast},
                             .analyze_rust = true};
  // The recorder still holds the events of the empty run. Their count marks where the next run's
  // events begin, and the older ones are cut off below.
  auto before = events.payloads().size();
  auto result = run_scalability_analysis(time::system_clock(), request, CancelSlot{});
  ASSERT_THAT(result, IsOk());
  ev = parsed(events.payloads());
  ev.erase(ev.begin(), ev.begin() + static_cast<long>(before));
  ASSERT_EQ(ev.size(), 5u);  // the invalid file gets one Error event, no InProgress
  // The order of the two files is not assumed. If a.rs comes first its Error is ev[1]; if b.rs
  // comes first, its two events take places 1 and 2 and the Error is ev[3].
  std::size_t error_at = ev[1]["status"] == "Error" ? 1 : 3;
  EXPECT_EQ(ev[error_at]["status"], "Error");
  EXPECT_TRUE(ev[error_at]["message"].get<std::string>().starts_with("Failed to read file "));
  // Only the readable file adds a complexity entry, and its match is the one pattern found.
  EXPECT_EQ(result->complexity_metrics.cyclomatic_complexity.size(), 1u);
  EXPECT_EQ(result->similar_patterns.size(), 1u);
  // A file that failed counts as processed too, so progress still reaches the total.
  EXPECT_EQ(ev.back()["progress"]["files_processed"], 2);
}

TEST_F(ScalabilityRunTest, StopRequests) {
  auto stopped = commands.invoke("stop_analysis_command");
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(*stopped, R"({"success":false,"message":"No analysis running"})");

  for (int i = 0; i < 5; ++i) project.write("src/f" + std::to_string(i) + ".rs", "fn a() -> u8 { 1 }\n");
  // Stop once the second file is done: the run stops before the third.
  std::vector<std::string> stop_answers;
  // The handler sends the stop from within the run, on the event that reports the second file
  // done. That makes the moment of the stop exact without a second thread or any waiting.
  auto token = shell::subscribe([&](const shell::Event& e) {
    if (e.name == "scalability_analysis" && e.payload.find("Analyzed 2/5 files") != std::string::npos) {
      // Asked twice, because a repeated stop must get the same success answer while the run is
      // still registered. An invoke that fails becomes the text "failed", which the comparison
      // below then reports.
      for (int k = 0; k < 2; ++k) stop_answers.push_back(commands.invoke("stop_analysis_command").value_or("failed"));
    }
  });
  auto answer = commands.invoke("analyze_code_scalability_command", args("src", {"regex"}));
  // The handler refers to stop_answers and the fixture by reference, so it is taken off before the
  // first assertion that could leave the test early.
  shell::unsubscribe(token);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "Analysis was cancelled");
  ASSERT_EQ(stop_answers.size(), 2u);
  for (const auto& s : stop_answers) EXPECT_EQ(s, R"({"success":true,"message":"Analysis cancellation requested"})");
  auto ev = parsed(events.payloads());
  EXPECT_EQ(ev.back()["status"], "Cancelled");
  EXPECT_EQ(ev.back()["message"], "Analysis was cancelled by user");
  EXPECT_EQ(ev.back()["progress"]["files_processed"], 2);
  // Two of five files: progress stays where the run stopped and does not jump to 100.
  EXPECT_EQ(ev.back()["progress"]["percentage"], 40.0);
  // The cancelled run has removed its registration, so a further stop finds nothing to act on.
  EXPECT_EQ(commands.ok("stop_analysis_command"), R"({"success":false,"message":"No analysis running"})");

  // A failed analysis leaves nothing registered either.
  EXPECT_EQ(commands.error("analyze_code_scalability_command", args("missing", {"regex"})),
            "Target path does not exist: " + project.root_text() + "/missing");
  EXPECT_EQ(commands.ok("stop_analysis_command"), R"({"success":false,"message":"No analysis running"})");
}

TEST_F(ScalabilityRunTest, FileCountUsesTheDefaultSizeLimit) {
  project.write("src/big.rs", std::string(100, 'x'));
  auto a = args("src", {});
  // The file has 100 bytes, so a limit of 10 leaves it out of the analysis.
  a["maxFileSize"] = 10;
  auto answer = commands.invoke("analyze_code_scalability_command", a);
  ASSERT_THAT(answer, IsOk());
  EXPECT_EQ(Json::parse(*answer)["metadata"]["total_files"], 0);
  // Without the three keys the count command accepts the arguments, and it finds the same file
  // because its own limit is above 100 bytes.
  for (auto key : {"analysisMethods", "similarityThreshold", "maxFileSize"}) a.erase(key);
  EXPECT_EQ(commands.ok("get_file_count_command", a), R"({"success":true,"totalFiles":1})");

  // A string where a bool belongs must fail the command rather than be read as true or false.
  a["analyzeTs"] = "yes";
  EXPECT_FALSE(commands.invoke("get_file_count_command", a).has_value());
  // Put right again, so that the next failure can only come from the pattern with its unclosed
  // bracket.
  a["analyzeTs"] = false;
  a["includePatterns"] = Json::array({"[x"});
  EXPECT_TRUE(commands.error("get_file_count_command", a).starts_with("Invalid include pattern: "));
}

TEST_F(ScalabilityRunTest, PathArgumentsAreCheckedBeforeUse) {
  test::ScopedDataDirs dirs;
  auto config = Json::parse(commands.ok("load_default_scalability_configuration"));
  // The export comes first so that a real file exists under the shortened name. Were a path cut at
  // its NUL, the import below would succeed instead of failing.
  ASSERT_EQ(commands.ok("export_configuration", {{"filename", "c.json"}, {"configuration", config}}), "null");
  const std::string exported = (dirs.documents() / "halvo/exports/c.json").string();
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  // Strings holding a NUL are built with an explicit length or by appending the character; a
  // std::string made from the bare literal would end at the NUL and the case would test an
  // ordinary name.
  const Case cases[] = {
      // A path cut at its NUL would name the exported file.
      {"import_configuration", {{"filePath", exported + std::string(1, '\0') + "x"}},
       "Failed to read configuration file: Path contains a NUL character"},
      {"import_configuration", {{"filePath", ""}}, "Failed to read configuration file: Path is empty"},
      {"export_configuration", {{"filename", std::string("c.json\0x", 8)}, {"configuration", config}},
       "Failed to write export file: Path contains a NUL character"},
      {"export_analysis_results_command", {{"filename", std::string("c.json\0x", 8)}, {"data", "x"}},
       "Failed to write export file: Path contains a NUL character"},
      {"export_analysis_results_command", {{"filename", ""}, {"data", "x"}}, "Failed to write export file: Path is empty"},
  };
  for (const auto& c : cases) {
    auto r = commands.invoke(c.command, c.args);
    ASSERT_FALSE(r.has_value()) << c.command << " answered " << *r;
    EXPECT_EQ(r.error().text(), c.error) << c.command;
  }
  // The exported file still reads back as the same configuration, so the refused exports to
  // "c.json" plus a NUL did not overwrite it.
  EXPECT_EQ(Json::parse(commands.ok("import_configuration", {{"filePath", exported}})), config);

  // Both analysis commands: a target cut at its NUL would be the project's src folder.
  project.write("src/one.rs", "fn a() {}\n");
  // The src folder must exist, or a shortened target would fail for a different reason and hide
  // the cut.
  for (const char* command : {"get_file_count_command", "analyze_code_scalability_command"}) {
    auto a = args(std::string("./src\0/x", 9), {"regex"});
    if (command == std::string("get_file_count_command"))
      for (auto key : {"analysisMethods", "similarityThreshold", "maxFileSize"}) a.erase(key);
    auto r = commands.invoke(command, a);
    ASSERT_FALSE(r.has_value()) << command << " answered " << *r;
    EXPECT_EQ(r.error().text(), "Path contains a NUL character") << command;
  }
}

TEST_F(ScalabilityRunTest, ConfigurationAndExportCommands) {
  test::ScopedDataDirs dirs;
  auto defaults = commands.invoke("load_default_scalability_configuration");
  ASSERT_TRUE(defaults.has_value());
  // With nothing saved yet, loading answers the defaults, down to the same text.
  EXPECT_EQ(commands.ok("load_scalability_configuration"), *defaults);
  auto config = Json::parse(*defaults);
  config["default_similarity_threshold"] = 0.5;
  EXPECT_EQ(commands.ok("save_scalability_configuration", {{"configuration", config}}), "null");
  EXPECT_EQ(Json::parse(commands.ok("load_scalability_configuration")), config);
  // Export takes a bare name and places it in the exports folder, while import takes a full path;
  // the round trip needs both.
  EXPECT_EQ(commands.ok("export_configuration", {{"filename", "c.json"}, {"configuration", config}}), "null");
  const auto exported = dirs.documents() / "halvo/exports/c.json";
  EXPECT_EQ(Json::parse(commands.ok("import_configuration", {{"filePath", exported.string()}})), config);
  // After the reset the load must match the defaults again and not the 0.5 saved above.
  EXPECT_EQ(commands.ok("reset_scalability_configuration"), "null");
  EXPECT_EQ(commands.ok("load_scalability_configuration"), *defaults);

  EXPECT_EQ(commands.ok("export_analysis_results_command", {{"filename", "r.md"}, {"data", "# R\n"}}), "null");
  EXPECT_EQ(test::read_file(dirs.documents() / "halvo/exports/r.md"), "# R\n");
  auto refused = commands.invoke("export_analysis_results_command", {{"filename", "../x.json"}, {"data", "x"}});
  ASSERT_FALSE(refused.has_value());
  // One step up from the exports folder is where ../x.json would have landed.
  EXPECT_FALSE(std::filesystem::exists(dirs.documents() / "halvo/x.json"));
  // A number stands where the list of methods belongs and the other fields are absent, so the
  // configuration is refused.
  EXPECT_FALSE(
      commands.invoke("save_scalability_configuration", {{"configuration", {{"default_analysis_methods", 1}}}}));
  EXPECT_FALSE(commands.invoke("generate_scalability_report_command", {{"results", Json::object()}}));
}

}  // namespace
}  // namespace halvo::code_scalability
