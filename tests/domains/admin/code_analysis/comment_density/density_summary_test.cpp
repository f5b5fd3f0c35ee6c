// Documentation standards, the totals and language summaries of a run, and
// the ratio bands.
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/comment_density/services/density_summary.h"
#include "domains/admin/code_analysis/comment_density/services/documentation_standards.h"

namespace halvo::comment_density {
namespace {

// Checks the recommended comment coverage per language and the figures computed from lists of file
// analyses: run totals, language summaries and ratio bands. No file is read; ok builds a
// successful analysis and with_status one with another outcome and zero numbers. Since ok takes
// the density apart from the line counts, a test can let the two disagree and so show which of
// them a figure comes from.
FileAnalysis ok(std::string type, double density, std::uint64_t lines = 100, std::uint64_t comments = 0) {
  return FileAnalysis{"f", 1, lines, comments, density, std::move(type), AnalysisStatus::success()};
}
FileAnalysis with_status(AnalysisStatus status, std::string type = "unknown") {
  return FileAnalysis{"f", 0, 0, 0, 0, std::move(type), std::move(status)};
}

TEST(DocumentationStandards, BuiltInTableAndCustomStandards) {
  for (const char* name : {"rust", "Rust", "RUST"}) EXPECT_EQ(language_documentation_standard(name).recommended_coverage, 15);
  EXPECT_EQ(language_documentation_standard("ts").language, "TypeScript");
  EXPECT_EQ(language_documentation_standard("tsx").recommended_coverage, 10);
  EXPECT_EQ(language_documentation_standard("csharp").language, "csharp");
  EXPECT_EQ(language_documentation_standard("Kotlin").language, "Kotlin");
  EXPECT_EQ(language_documentation_standard("Kotlin").recommended_coverage, 12);
  EXPECT_EQ(language_documentation_standard("markdown").recommended_coverage, 0);

  AnalysisConfig d = default_analysis_config();
  EXPECT_EQ(d.min_file_size, 100u);
  // Fatal, as is the size check below, because the following lines dereference the list and index
  // into it.
  ASSERT_TRUE(d.language_standards);
  ASSERT_EQ(d.language_standards->size(), 18u);
  EXPECT_EQ(d.language_standards->front().language, "rust");
  EXPECT_EQ((*d.language_standards)[5].language, "jsx");
  EXPECT_EQ((*d.language_standards)[5].description, "Component and hook documentation");
  EXPECT_EQ(d.language_standards->back().language, "markdown");
  EXPECT_EQ(d.custom_standards_enabled, false);

  AnalysisConfig c;
  // The two rust entries differ in value and flag, so the result tells which was chosen: the one
  // flagged true, with 30.
  c.language_standards = std::vector<LanguageStandard>{{"rust", 40, "", "", false}, {"rust", 30, "", "", true},
                                                        {"Go", 50, "", "", true}};
  EXPECT_EQ(recommended_coverage_for("rust", c), 15);  // custom standards off
  c.custom_standards_enabled = true;
  EXPECT_EQ(recommended_coverage_for("rust", c), 30);
  EXPECT_EQ(recommended_coverage_for("go", c), 12);  // exact match only
  EXPECT_EQ(recommended_coverage_for("python", c), 18);
  // With custom standards on but no list at all, the lookup falls back to the built-in value, as
  // it does for a language the list lacks.
  c.language_standards.reset();
  EXPECT_EQ(recommended_coverage_for("rust", c), 15);
}

// The failed file is still in total_files, but not in the average, which divides by 5 and not 6.
TEST(DensitySummary, TotalsCountOnlyAnalysedFiles) {
  // An empty run must give an average of 0 rather than divide by zero.
  auto none = summarize_density({});
  EXPECT_EQ(none.total_files, 0u);
  EXPECT_EQ(none.avg_density, 0);

  auto s = summarize_density({ok("rust", 25, 10, 4), with_status(AnalysisStatus::error("x")), ok("rust", 30),
                              ok("rust", 20), ok("rust", 10), ok("rust", 9.99)});
  EXPECT_EQ(s.total_files, 6u);
  EXPECT_DOUBLE_EQ(s.avg_density, (25 + 30 + 20 + 10 + 9.99) / 5);
  EXPECT_EQ(s.high_density_files, 0u);
  // These are 25, 30 and 20, so 20 belongs to this band; 10 is still low density, and 9.99 falls
  // to needs improvement.
  EXPECT_EQ(s.well_documented_files, 3u);
  EXPECT_EQ(s.low_density_files, 1u);
  EXPECT_EQ(s.needs_improvement_files, 1u);
  // One file of 10 lines and four with the default 100; the failed file adds none.
  EXPECT_EQ(s.total_lines, 410u);
  EXPECT_EQ(s.comment_lines, 4u);
  EXPECT_EQ(s.code_lines, 406u);
  // Stays at its default here; ratio_distribution_of computes the bands separately, as it needs
  // the configuration.
  EXPECT_EQ(s.ratio_distribution, RatioDistribution{});
}

TEST(DensitySummary, LanguagesPoolTheirLines) {
  auto langs = summarize_languages({ok("rust", 10, 100, 10), ok("rust", 90, 100, 90), ok("unknown", 50),
                                    with_status(AnalysisStatus::skipped("small"), "skipped"), ok("json", 0, 5, 0),
                                    ok("markdown", 10, 10, 1)},
                                   default_analysis_config());
  // Six files give three rows: the unknown and the skipped file form no language of their own.
  ASSERT_EQ(langs.size(), 3u);
  const auto& rust = langs[0];
  EXPECT_EQ(rust.language, "rust");
  EXPECT_EQ(rust.total_files, 2u);
  // Pooled over both files: 10 + 90 comment lines out of 200.
  EXPECT_EQ(rust.documentation_coverage, 50);
  EXPECT_EQ(rust.avg_density, 50);
  EXPECT_EQ(rust.max_density, 90);
  EXPECT_EQ(rust.min_density, 10);
  // Measured in lines, 200 over two files; ok sets the file's own size field to 1.
  EXPECT_EQ(rust.avg_file_size, 100);
  EXPECT_EQ(rust.code_lines, 100u);
  EXPECT_EQ(rust.recommended_coverage, 15);
  EXPECT_EQ(rust.documentation_status, DocumentationStatus::Excellent);
  EXPECT_EQ(langs[1].documentation_status, DocumentationStatus::Poor);       // json without comments
  EXPECT_EQ(langs[2].documentation_status, DocumentationStatus::Excellent);  // markdown with one

  // Coverage is judged relative to rust's recommended 15: 18 is 1.2 times that, 9 is 0.6 and 6 is
  // 0.4. The values 17.9 and 5.9 lie just below an edge and must drop a band.
  const std::pair<double, DocumentationStatus> bands[] = {{18, DocumentationStatus::Excellent},
                                                           {17.9, DocumentationStatus::Good},
                                                           {9, DocumentationStatus::Adequate},
                                                           {6, DocumentationStatus::UnderDocumented},
                                                           {5.9, DocumentationStatus::Poor}};
  for (const auto& [coverage, status] : bands) {
    // The density is 0 throughout, so the status can come from the line counts alone; 18 becomes
    // 180 comment lines of 1000.
    auto l = summarize_languages({ok("rust", 0, 1000, static_cast<std::uint64_t>(coverage * 10))}, {});
    EXPECT_EQ(l[0].documentation_status, status) << coverage;
  }
}

TEST(DensitySummary, RatioBands) {
  AnalysisConfig c;
  c.custom_standards_enabled = true;
  // A recommendation of 20 puts the densities on round ratios: 5 is 0.25, 10 is 0.5, 15 is 0.75,
  // 25 is 1.25 and 30 is 1.5, with 4.9 and 31 just outside.
  c.language_standards = std::vector<LanguageStandard>{{"x", 20, "", "", true}};
  auto d = ratio_distribution_of({ok("x", 4.9), ok("x", 5), ok("x", 10), ok("x", 15), ok("x", 25), ok("x", 30),
                                  ok("x", 31), ok("json", 0), ok("json", 5), with_status(AnalysisStatus::error("e")),
                                  with_status(AnalysisStatus::skipped("s"))},
                                 c);
  // The first six numbers add up to the last, 10, although eleven files go in, so one of them is
  // left out of the distribution.
  EXPECT_EQ(d, (RatioDistribution{2, 1, 1, 3, 1, 2, 10}));
}

}  // namespace
}  // namespace halvo::comment_density
