// The run: scores, levels, advice, dependents, order, summary, technical debt
// and project advice, and files that cannot be read.
#include "domains/admin/code_analysis/modularity/handlers/analysis_run.h"

#include <gtest/gtest.h>

#include "support/time/calendar.h"
#include "support/time/clock.h"
#include "testkit/temp.h"

namespace halvo::modularity {
namespace {

// Builds a record by hand, so the summary and advice can be tested with chosen scores and levels
// and no files on disk. Nothing ties severity to lines or risk here; the caller sets each one.
FileModularity record(std::string path, std::uint64_t lines, double risk, Severity severity,
                      std::string language = "rust") {
  FileModularity f;
  f.path = std::move(path);
  f.lines = lines;
  f.risk_score = risk;
  f.severity = severity;
  f.language = std::move(language);
  f.category = "Backend/Module";
  return f;
}

// Gives a file of exactly n lines, each ended by a newline.
std::string lines_of(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "x\n";
  return s;
}

// An empty file is analysed, not skipped. With no lines it still scores 2.0, above the floor of
// 1.0, and the one piece of advice it gets is about cohesion.
TEST(AnalysisRun, EmptyTypeScriptFile) {
  test::TempDir dir;
  auto a = dir.write("a.ts", "").string();
  auto r = analyze_modularity_files({a}, default_modularity_config(), time::system_clock());
  ASSERT_EQ(r.files.size(), 1u);
  const auto& f = r.files[0];
  EXPECT_DOUBLE_EQ(f.risk_score, 2.0);
  EXPECT_EQ(f.severity, Severity::Low);
  EXPECT_EQ(f.recommendations, std::vector<std::string>{"Improve internal cohesion"});
  EXPECT_EQ(f.category, "Frontend/Logic");
  EXPECT_TRUE(f.is_priority);
  EXPECT_EQ(r.metadata.version, "2.0.0");
  EXPECT_TRUE(r.metadata.timestamp.ends_with("+00:00")) << r.metadata.timestamp;
}

// With no files there is nothing to average, so the scores must be 0.0 and not the result of 0/0.
// The distribution is written as an empty object, not as null.
TEST(AnalysisRun, EmptyListGivesAnEmptyPicture) {
  auto r = analyze_modularity_files({}, default_modularity_config(), time::system_clock());
  EXPECT_TRUE(r.files.empty());
  EXPECT_EQ(r.summary.total_files, 0u);
  EXPECT_EQ(r.summary.risk_score, 0.0);
  EXPECT_EQ(r.summary.technical_debt, 0.0);
  EXPECT_EQ(r.summary.risk_assessment.level, RiskLevel::Low);
  EXPECT_TRUE(r.summary.language_summaries.empty());
  EXPECT_TRUE(r.recommendations.empty());
  EXPECT_EQ(json::to_text(r.summary.file_distribution), "{}");
}

TEST(AnalysisRun, SizeThresholdAndZeroThresholds) {
  auto config = default_modularity_config();
  auto t = config.thresholds;
  // 500 lines is exactly the critical limit, which earns the full share for size, 2.5. The level
  // changes only past the limit, at 501.
  auto at = risk_score_of(500, 0, 0, 1, config);
  EXPECT_NE(severity_of(500, 0, t), Severity::Critical);
  EXPECT_EQ(severity_of(501, 0, t), Severity::Critical);
  EXPECT_DOUBLE_EQ(at, 2.5);
  EXPECT_TRUE(modularity_recommendations(500, 0, 0, 1, t).empty());
  // Each value is just past its limit, so all four pieces of advice appear, in this fixed order.
  EXPECT_EQ(modularity_recommendations(501, 11, 0.71, 0.29, t),
            (std::vector<std::string>{"Split into smaller, focused modules", "Reduce complexity through refactoring",
                                      "Reduce coupling with other modules", "Improve internal cohesion"}));
  config.thresholds.critical = 0;
  config.thresholds.complexity = 0;
  // The share for size is the 2.5 seen above and the share for complexity 3.0, which together make
  // 5.5.
  EXPECT_DOUBLE_EQ(risk_score_of(0, 0, 0, 1, config), 5.5);  // 0/0 counts in full
  config.risk_weights = {0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(risk_score_of(1000, 20, 1, 0, config), 1.0);  // the floor
}

TEST(AnalysisRun, TechnicalDebtBandsAreContiguous) {
  struct Case {
    double score, factor;
  };
  // The samples sit on and just past each upper bound. A score such as 3.05 must fall in the next
  // band and not in a gap between two. Outside 0 to 10 the factor is 0.
  const Case cases[] = {{0, 0.1},   {3.0, 0.1}, {3.05, 0.5}, {6.0, 0.5}, {6.05, 2.0}, {8.0, 2.0},
                        {8.05, 8.0}, {10.0, 8.0}, {10.5, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(debt_factor(c.score), c.factor) << c.score;
  auto s = summarize_modularity({record("big.rs", 2500, 9, Severity::Critical), record("a.rs", 400, 3.0, Severity::High)});
  // Score 9 falls in the 8.0 band and 3.0 in the 0.1 band, and both are doubled: 16.0 + 0.2 =
  // 16.2.
  EXPECT_DOUBLE_EQ(s.technical_debt, 16.0 + 0.1 * 2.0);
}

TEST(AnalysisRun, LevelsShareAndLanguageCounts) {
  // One critical file among eleven is enough to make the whole project High, however many low ones
  // surround it.
  std::vector<FileModularity> one_critical{record("c.rs", 10, 9, Severity::Critical)};
  for (int i = 0; i < 10; ++i) one_critical.push_back(record("l" + std::to_string(i) + ".rs", 10, 2, Severity::Low));
  auto s = summarize_modularity(one_critical);
  EXPECT_EQ(s.risk_assessment.level, RiskLevel::High);
  auto advice = project_recommendations(one_critical, s);
  ASSERT_FALSE(advice.empty());
  EXPECT_EQ(advice[0].priority, "CRITICAL");
  EXPECT_EQ(advice[0].details, "1 files exceed safe limits");
  // The list stops at three names. All files have 10 lines, so they keep the order they were given
  // in.
  EXPECT_EQ(advice[1].details, "c.rs (10 LOC), l0.rs (10 LOC), l1.rs (10 LOC)");

  std::vector<FileModularity> four_medium(4, record("m.rs", 10, 5, Severity::Medium));
  EXPECT_EQ(summarize_modularity(four_medium).risk_assessment.level, RiskLevel::Medium);

  auto groups = summarize_modularity({record("a.rs", 1, 9, Severity::Critical), record("b.rs", 1, 9, Severity::Critical),
                                      record("c.rs", 1, 7, Severity::High), record("d.ts", 1, 2, Severity::Low, "typescript")});
  ASSERT_EQ(groups.language_summaries.size(), 2u);
  EXPECT_EQ(groups.language_summaries[0].language, "rust");
  EXPECT_EQ(groups.language_summaries[0].high_risk, 11u);
  EXPECT_EQ(groups.language_summaries[1].low_risk, 1u);
  // Categories are counted across languages: record() gives the same one to the three Rust files
  // and the TypeScript file.
  EXPECT_EQ(groups.file_distribution.at("Backend/Module"), 4u);
}

TEST(AnalysisRun, DependentsOrderAndUnreadableFiles) {
  test::TempDir dir;
  auto a = dir.write("src/a.ts", "import { b } from './b';\n").string();
  auto b = dir.write("src/b.ts", lines_of(250)).string();  // MEDIUM by size, the higher score
  auto c = dir.write("src/c.ts", "").string();
  auto d = dir.write("src/d.ts", "").string();
  // The bytes 0xff and 0xfe cannot occur in UTF-8, so the file opens but its text is refused.
  auto bad = dir.write("src/bad.ts", std::string("\xff\xfe", 2)).string();
  auto missing = (dir / "src/missing.ts").string();
  // Begins with the path of c. Code that stopped at the NUL would read c a second time instead of
  // reporting a missing file.
  auto with_nul = c + std::string("\0x", 2);
  // Nine paths go in, and four records and five skipped entries come out. /dev/zero never ends, so
  // it has to be turned away by its type before any reading starts.
  auto r = analyze_modularity_files({a, bad, b, c, missing, d, "/dev/zero", with_nul, dir.str()},
                                    default_modularity_config(), time::system_clock());
  ASSERT_EQ(r.files.size(), 4u);
  EXPECT_EQ(r.files[0].path, b);
  // Dependents are the imports reversed: a imports b, so b lists a.
  EXPECT_EQ(r.files[0].dependents, std::vector<std::string>{a});
  EXPECT_EQ(r.files[0].severity, Severity::Medium);
  // c and d score alike and keep their order.
  EXPECT_EQ(r.files[2].path, c);
  EXPECT_EQ(r.files[3].path, d);
  auto a_record = std::find_if(r.files.begin(), r.files.end(), [&](auto& f) { return f.path == a; });
  EXPECT_EQ(a_record->dependencies, std::vector<std::string>{b});
  // Skipped files keep the order of the request, unlike the records, which are sorted; the checks
  // below rely on it.
  ASSERT_EQ(r.skipped.size(), 5u);
  EXPECT_EQ(r.skipped[0].path, bad);
  EXPECT_EQ(r.skipped[0].error, "stream did not contain valid UTF-8");
  EXPECT_EQ(r.skipped[1].path, missing);
  EXPECT_EQ(r.skipped[1].error, "No such file or directory");
  EXPECT_EQ(r.skipped[2].error, "not a regular file");
  EXPECT_EQ(r.skipped[3].error, "No such file or directory");
  EXPECT_EQ(r.skipped[4].error, "Is a directory");
  EXPECT_EQ(r.summary.total_files, 4u);
}

TEST(AnalysisRun, MetadataTimesComeFromTheClock) {
  // The test clock stands still, so the start and end of the run are equal and analysis_time is 0.
  // The 250 ms must survive into the timestamp.
  time::TestClock clock(time::from_unix_millis(1700000000250));
  auto r = analyze_modularity_files({}, default_modularity_config(), clock);
  EXPECT_EQ(r.metadata.timestamp, "2023-11-14T22:13:20.250+00:00");
  EXPECT_EQ(r.metadata.analysis_time, 0u);
}

}  // namespace
}  // namespace halvo::modularity
