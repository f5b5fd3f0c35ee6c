// The run reads its files one folder at a time on the workers: each record,
// and each file left out with its reason, is the one the file-by-file road
// gives, in the list's order.
#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/scoped_cwd.h"
#include "domains/admin/code_analysis/modularity/handlers/analysis_run.h"
#include "domains/admin/code_analysis/modularity/services/imports.h"
#include "domains/admin/code_analysis/tricky_tree.h"
#include "support/json/json.h"
#include "testkit/temp.h"

namespace halvo::modularity {
namespace {

TEST(ModularityFolderRuns, SameRecordsAsFileByFile) {
  test::TempDir dir{"halvo-modularity-runs"};
  auto paths = test::write_tricky_tree(dir);
  test::ScopedCwd cwd(dir.path());
  auto config = default_modularity_config();

  // The file-by-file road: read, measure, in list order.
  ImportResolver resolver(paths);
  std::vector<FileModularity> expected;
  std::vector<SkippedFile> expected_skipped;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto text = read_modularity_text(paths[i]);
    if (!text)
      expected_skipped.push_back({paths[i], text.error().text()});
    else
      expected.push_back(measure_file(paths[i], *text, i, resolver, config));
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& x, const auto& y) { return x.risk_score > y.risk_score; });

  auto r = analyze_modularity_files(paths, config, time::system_clock());
  EXPECT_EQ(halvo::json::to_text(r.skipped), halvo::json::to_text(expected_skipped));
  EXPECT_GT(expected_skipped.size(), 4u);
  ASSERT_EQ(r.files.size(), expected.size());
  std::size_t with_imports = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto got = r.files[i];
    got.dependents.clear();  // filled from the whole run, after the reading
    ASSERT_EQ(halvo::json::to_text(got), halvo::json::to_text(expected[i])) << expected[i].path;
    with_imports += !got.dependencies.empty();
  }
  EXPECT_GE(with_imports, 3u);
}

}  // namespace
}  // namespace halvo::modularity
