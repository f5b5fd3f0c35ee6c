// The duplicate search on its fast road (files searched ahead on the workers, the first
// pairs of each new body measured there ahead of its comparisons, pairs the character
// counts rule out skipped, close pairs measured along the table's diagonals, distances
// stopped once too large) against the plain road (one file after another, every pair
// measured in full by the whole table, in turn): the same answer, to the byte, and the
// same progress events.
#include <random>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/analysis_run.h"
#include "domains/admin/code_analysis/code_scalability/analysis/function_scanner.h"
#include "domains/admin/code_analysis/code_scalability/analysis/text_similarity.h"
#include "scalability_fixture.h"
#include "support/json/json.h"
#include "support/time/clock.h"
#include "testkit/event_recorder.h"
#include "testkit/result_matchers.h"

namespace halvo::code_scalability {
namespace {

using testing::ScalabilityProject;

// Files of twelve functions alike in shape: about a third are copies of one of 25 bodies
// under the file's own names, some are copied verbatim with their names, a few carry
// non-ASCII text or run past 1000 characters. Bodies with the same number of statements
// and other constants lie close to the threshold, on either side.
void write_tree(const ScalabilityProject& project, int files) {
  std::mt19937 rng(49);
  std::string verbatim;
  for (int n = 0; n < files; ++n) {
    std::string text = fmt::format("//! Module {}.\nuse std::collections::HashMap;\n\n", n);
    for (int j = 0; j < 12; ++j) {
      const unsigned t = rng() % 3 == 0 ? rng() % 25 : static_cast<unsigned>(n * 12 + j);
      std::string f = fmt::format("pub fn item_{}_{}(input: &[u32], table: &mut HashMap<u32, u32>) -> u32 {{\n", n, j);
      f += fmt::format("    let mut total = {};\n", t % 17);
      for (unsigned s = 0; s < 3 + t % 5; ++s)
        f += fmt::format("    let v{} = input.get({}).copied().unwrap_or({});\n    total += v{} * {};\n", s, s,
                         (t * (s + 3)) % 97, s, (t + s) % 11);
      if (t % 7 == 3) f += "    let label = \"Größe über alles\";\n";
      if (t % 23 == 5) f += "    // " + std::string(900, 'x') + "\n";
      f += fmt::format("    table.insert({}, total);\n    if total > {} {{ total - {} }} else {{ total }}\n}}\n\n", t,
                       t % 50, t % 7);
      if (j == 5 && n % 4 == 0) verbatim = f;
      text += f;
    }
    if (n % 4 == 2) text += verbatim;  // the same function, name and all, in a second file
    project.write(fmt::format("src/m{}.rs", n), text);
  }
}

// The events of a run without what depends on the clock.
std::vector<std::string> timeless(const std::vector<std::string>& payloads) {
  std::vector<std::string> out;
  for (const auto& p : payloads) {
    auto v = json::OrderedValue::parse(p);
    v.erase("timestamp");
    v["progress"].erase("estimated_time_remaining");
    out.push_back(v.dump());
  }
  return out;
}

std::string answer_text(ScalabilityResult r) {
  r.metadata.duration = 0;
  r.metadata.timestamp.clear();
  return json::to_text(r);
}

TEST(DuplicateRoadsTest, FastAndPlainRoadsGiveTheSameAnswer) {
  ScalabilityProject project;
  write_tree(project, 48);
  using M = AnalysisMethod;
  struct Case {
    double threshold;
    std::vector<AnalysisMethod> methods;
  };
  const Case cases[] = {
      {0.8, {M::Regex, M::Fuzzy, M::Structural}},
      {0.9, {M::Fuzzy, M::Regex, M::Ast, M::Regex}},
      {0.97, {M::Regex, M::Semantic, M::Fuzzy}},
  };
  for (const auto& c : cases) {
    ScalabilityRequest request{.target_path = project.root_text() + "/src",
                               .analysis_methods = c.methods,
                               .similarity_threshold = c.threshold,
                               .analyze_rust = true};
    test::EventRecorder plain_events{"scalability_analysis"};
    // Neither road runs out of time, however busy the machine: the budgets would cut
    // the slower road's search shorter.
    const std::chrono::hours unbounded{24};
    auto plain = run_scalability_analysis(
        time::system_clock(), request, CancelSlot{},
        {.alone = true, .measure = PairMeasure::full, .file_budget = unbounded, .search_budget = unbounded});
    const auto plain_sent = timeless(plain_events.payloads());
    test::EventRecorder fast_events{"scalability_analysis"};
    auto fast = run_scalability_analysis(time::system_clock(), request, CancelSlot{}, {.file_budget = unbounded, .search_budget = unbounded});
    EXPECT_TRUE(timeless(fast_events.payloads()) == plain_sent) << c.threshold;
    ASSERT_THAT(plain, IsOk());
    ASSERT_THAT(fast, IsOk());
    ASSERT_EQ(fast->duplicate_functions.size(), plain->duplicate_functions.size()) << c.threshold;
    EXPECT_GT(plain->duplicate_functions.size(), 200u) << c.threshold;
    EXPECT_TRUE(answer_text(*fast) == answer_text(*plain)) << c.threshold;
    // Both sides of the threshold are met: records just above it, and pairs just under it.
    std::size_t just_above = 0;
    for (const auto& d : plain->duplicate_functions)
      if (d.similarity < c.threshold + 0.02) ++just_above;
    EXPECT_GT(just_above, 0u) << c.threshold;
  }

  // Pairs just under the threshold, which the fast road must pass over, exist as well.
  const auto functions = scan_functions(test::read_file(project.root() / "src/m1.rs") +
                                        test::read_file(project.root() / "src/m2.rs"));
  std::size_t just_below = 0;
  for (std::size_t i = 0; i < functions.size(); ++i)
    for (std::size_t j = i + 1; j < functions.size(); ++j) {
      const double s = text_similarity(functions[i].body, functions[j].body);
      if (s < 0.8 && s > 0.75) ++just_below;
    }
  EXPECT_GT(just_below, 0u);
}

}  // namespace
}  // namespace halvo::code_scalability
