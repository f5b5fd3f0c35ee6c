// The result records at the bridge, the recommendations and the text report.
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/recommendations.h"
#include "domains/admin/code_analysis/code_scalability/analysis/report.h"
#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"
#include "support/json/json.h"
#include "testkit/result_matchers.h"

namespace halvo::code_scalability {
namespace {

// Checks the scalability result records as JSON, the rules that turn findings into recommendations
// and opportunities, and the text report made from a whole result. dup and pat build one finding
// each for a given file, and sample joins them with metrics and runs the real builders, so the
// record and report tests work on lists the production rules made. The expected texts therefore
// depend on those rules as well as on the writer or renderer under test.
DuplicateFunction dup(const std::string& file, double similarity = 1.0) {
  return DuplicateFunction{.name = "a",
                           .signature = "a",
                           .locations = {{.file_path = file, .line = 12, .column = 1, .content = "fn a() {}", .length = 9}},
                           .similarity = similarity,
                           .suggested_refactoring = "Consider extracting common functionality"};
}

SimilarPattern pat(const std::string& file) {
  return SimilarPattern{.pattern_type = "match_pattern",
                        .description = "Match pattern detected",
                        .locations = {{.file_path = file, .start_line = 3, .end_line = 9, .content = "match pattern"}},
                        .similarity = 0.8567,
                        .suggested_abstraction = "Consider extracting common match logic"};
}

// The lists that feed the builders must be filled before the builders run, since recommendations
// and opportunities are computed from them once. The complexities 11 and 10 lie on either side of
// the limit: only the file with 11 earns an opportunity.
ScalabilityResult sample() {
  ScalabilityResult r;
  r.metadata = {.total_files = 2, .total_lines = 40, .duration = 0, .timestamp = "2026-01-02T03:04:05Z",
                .methods_used = {"Regex", "Fuzzy"}};
  r.duplicate_functions = {dup("src/a.ts")};
  r.similar_patterns = {pat("src/a.ts")};
  r.complexity_metrics.cyclomatic_complexity = {{"src/a.ts", 11}, {"src/b.ts", 10}};
  r.complexity_metrics.nesting_depth = {{"src/a.ts", 2}};
  r.complexity_metrics.duplication_percentage = 50.0;
  r.recommendations = build_scalability_recommendations(r.duplicate_functions, r.similar_patterns, {"x"},
                                                        r.complexity_metrics);
  r.refactoring_opportunities =
      build_refactoring_opportunities(r.duplicate_functions, r.similar_patterns, r.complexity_metrics);
  return r;
}

TEST(ScalabilityRecordsTest, WrittenInOrderAndReadBack) {
  const ScalabilityResult r = sample();
  const std::string text = json::to_text(r);
  EXPECT_TRUE(text.starts_with(R"({"metadata":{"total_files":2,"total_lines":40,"duration":0,)")) << text;
  const auto keys = {"\"duplicate_functions\"", "\"similar_patterns\"", "\"refactoring_opportunities\"",
                     "\"complexity_metrics\"", "\"recommendations\""};
  // Each search starts where the previous key was found, so a key that is present but out of order
  // counts as missing.
  std::size_t at = 0;
  for (const char* k : keys) {
    auto pos = text.find(k, at);
    ASSERT_NE(pos, std::string::npos) << k;
    at = pos;
  }
  auto back = json::from_text<ScalabilityResult>(text);
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, r);

  // The array form of six values reads like the object.
  auto v = json::to_value(r);
  // The values stand in the order the object form writes its keys, since an array has no names to
  // match by.
  json::Value arr = json::Value::array({v["metadata"], v["duplicate_functions"], v["similar_patterns"],
                                        v["refactoring_opportunities"], v["complexity_metrics"], v["recommendations"]});
  auto from_array = json::from_value<ScalabilityResult>(arr);
  ASSERT_THAT(from_array, IsOk());
  EXPECT_EQ(*from_array, r);
  // Five values instead of six: a short array is refused, not filled up with defaults.
  arr.erase(arr.size() - 1);
  EXPECT_FALSE(json::from_value<ScalabilityResult>(arr).has_value());
}

TEST(ScalabilityRecordsTest, ReadingRefusesWrongValues) {
  // Column 2 is the closing brace, the point at which the missing field is noticed.
  EXPECT_EQ(json::from_text<ScalabilityResult>("{}").error().text(), "missing field `metadata` at line 1 column 2");
  const std::string loc = R"({"file_path":"a","line":3,"column":1,"content":"x","length":1})";
  EXPECT_TRUE(json::from_text<FunctionLocation>(loc).has_value());
  // A whole number written as 3.0 is refused for a line just as -1 is; the valid text above
  // differs only in that value.
  for (std::string bad : {R"({"file_path":"a","line":3.0,"column":1,"content":"x","length":1})",
                          R"({"file_path":"a","line":-1,"column":1,"content":"x","length":1})"})
    EXPECT_FALSE(json::from_text<FunctionLocation>(bad).has_value()) << bad;
  const std::string opp =
      R"({"opportunity_type":"t","description":"d","affected_files":[],"estimated_effort":300,"potential_impact":1,"priority":1,"suggested_implementation":"s"})";
  EXPECT_FALSE(json::from_text<RefactoringOpportunity>(opp).has_value());
  // Two allowances in one text: the unknown key with a nested object is skipped, and the integer 1
  // is read as the floating-point similarity.
  const std::string dup_text =
      R"({"name":"a","signature":"a","locations":[],"similarity":1,"suggested_refactoring":"s","extra":{"x":1}})";
  auto d = json::from_text<DuplicateFunction>(dup_text);
  ASSERT_THAT(d, IsOk());
  EXPECT_DOUBLE_EQ(d->similarity, 1.0);
  // An empty list was fine above, but null does not stand for one.
  EXPECT_FALSE(json::from_text<DuplicateFunction>(
                   R"({"name":"a","signature":"a","locations":null,"similarity":1,"suggested_refactoring":"s"})")
                   .has_value());
  // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold; it must
  // be refused, not wrapped to 0.
  EXPECT_FALSE(json::from_text<ComplexityMetrics>(
                   R"({"cyclomatic_complexity":{},"function_lengths":{},"nesting_depth":{"a":4294967296},"duplication_percentage":0,"average_function_length":0,"high_complexity_files":[]})")
                   .has_value());
}

TEST(RecommendationsTest, RulesAndOpportunities) {
  ComplexityMetrics none;
  EXPECT_TRUE(build_scalability_recommendations({}, {}, {}, none).empty());
  EXPECT_TRUE(build_refactoring_opportunities({}, {}, none).empty());

  // One duplicate over three files: 33.3 %.
  ComplexityMetrics m;
  // The value 33.333... is printed with one decimal, hence 33.3% in the description below.
  m.duplication_percentage = 100.0 / 3.0;
  m.cyclomatic_complexity = {{"x.rs", 11}, {"y.rs", 10}};
  // The same file is passed twice to show that related_files lists one entry per location and does
  // not merge repeats.
  auto recs = build_scalability_recommendations({dup("x.rs"), dup("x.rs")}, {}, {}, m);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].recommendation_type, "refactoring");
  EXPECT_EQ(recs[0].description, "Found 2 duplicate functions that can be extracted into shared utilities");
  EXPECT_EQ(recs[0].related_files, (std::vector<std::string>{"x.rs", "x.rs"}));
  EXPECT_EQ(recs[1].description, "Code duplication is 33.3%, consider refactoring");
  // The complexity opportunity comes before the one for duplicates, and y.rs with exactly 10 gets
  // none.
  auto opps = build_refactoring_opportunities({dup("x.rs")}, {}, m);
  ASSERT_EQ(opps.size(), 2u);
  EXPECT_EQ(opps[0].description, "High cyclomatic complexity (11) in x.rs");
  EXPECT_EQ(opps[1].description, "Eliminate 1 duplicate functions");
  EXPECT_EQ(opps[1].priority, 1);

  // A long list of locations is copied in stretches: every file in its place, repeats
  // kept, also where a record has no location or two.
  std::vector<DuplicateFunction> many;
  // The expected list is collected in the same loop, after the record's locations have been
  // changed, so it follows record order and then location order.
  std::vector<std::string> files;
  for (int i = 0; i < 5000; ++i) {
    many.push_back(dup(fmt::format("src/m{}.rs", i)));
    // The two conditions can meet: i = 38 leaves 3 over 7 and 5 over 11, so its own location is
    // cleared first and only src/n38.rs remains.
    if (i % 7 == 3) many.back().locations.clear();
    if (i % 11 == 5) many.back().locations.push_back({.file_path = fmt::format("src/n{}.rs", i)});
    for (const auto& l : many.back().locations) files.push_back(l.file_path);
  }
  recs = build_scalability_recommendations(many, {}, {}, m);
  ASSERT_FALSE(recs.empty());
  EXPECT_TRUE(recs[0].related_files == files);
  opps = build_refactoring_opportunities(many, {}, m);
  // m still holds the complexity of 11, so the duplicates' opportunity is again the second one.
  ASSERT_EQ(opps.size(), 2u);
  EXPECT_TRUE(opps[1].affected_files == files);

  m.duplication_percentage = 20.0;
  // The share is now exactly 20.0 and there is one issue text: a single recommendation results,
  // and it names no files.
  recs = build_scalability_recommendations({}, {}, {"Long function detected at line 1"}, m);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].recommendation_type, "code_quality");
  EXPECT_TRUE(recs[0].related_files.empty());
}

TEST(ScalabilityReportTest, HeadOnlyAndFullReport) {
  ScalabilityResult empty;
  empty.metadata.timestamp = "T";
  // Sections without entries are left out along with their headings, so an empty result gives the
  // head alone.
  EXPECT_EQ(render_scalability_report(empty),
            "# Code Scalability Analysis Report\n\nGenerated: T\nDuration: 0 seconds\nFiles analyzed: 0\n"
            "Total lines: 0\n\n");

  ScalabilityResult r = sample();
  // Added after sample ran the builders, so the recommendations and opportunities still speak of
  // one duplicate. Having no location, it shows that the "Locations:" line is printed even with
  // nothing under it.
  r.duplicate_functions.push_back(dup("b.rs", 0.5));
  r.duplicate_functions.back().locations.clear();
  // Index 0 is the complexity opportunity. An effort of 7 is printed as 7/5: the renderer does not
  // cap the value at the scale's end.
  r.refactoring_opportunities[0].estimated_effort = 7;
  const std::string report = render_scalability_report(r);
  // Similarity is held as a fraction and shown as a percentage with two decimals: 1.0 becomes
  // 100.00%, and 0.8567 further down becomes 85.67%.
  EXPECT_NE(report.find("## Duplicate Functions\n\n### a\nSimilarity: 100.00%\nSuggested refactoring: Consider "
                        "extracting common functionality\nLocations:\n- src/a.ts:12:1\n\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("### a\nSimilarity: 50.00%\nSuggested refactoring: Consider extracting common "
                        "functionality\nLocations:\n\n"),
            std::string::npos);
  EXPECT_NE(report.find("Similarity: 85.67%\nSuggested abstraction: Consider extracting common match logic\n"
                        "Locations:\n- src/a.ts:3-9\n\n"),
            std::string::npos);
  EXPECT_NE(report.find("### complexity_reduction\nDescription: High cyclomatic complexity (11) in src/a.ts\n"
                        "Estimated effort: 7/5\nPotential impact: 4/5\nPriority: 2/5\n"),
            std::string::npos);
  EXPECT_NE(report.find("## Recommendations\n\n### Extract Duplicate Functions\nType: refactoring\n"),
            std::string::npos);
  EXPECT_TRUE(report.ends_with("- Establish coding standards\n\n")) << report;
  // Sections in their fixed order.
  EXPECT_LT(report.find("## Duplicate"), report.find("## Similar"));
  // A missing heading gives npos, the largest value, and so fails wherever it stands on the left.
  // The last heading is never on the left, but its presence was checked above.
  EXPECT_LT(report.find("## Similar"), report.find("## Refactoring"));
  EXPECT_LT(report.find("## Refactoring"), report.find("## Recommendations"));
}

}  // namespace
}  // namespace halvo::code_scalability
