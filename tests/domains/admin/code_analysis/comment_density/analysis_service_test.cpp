// The reading of many files one folder at a time on the workers gives, file
// for file, the record the file-by-file road gives.
#include "domains/admin/code_analysis/comment_density/services/analysis_service.h"
#include "domains/admin/code_analysis/comment_density/services/documentation_standards.h"

#include <gtest/gtest.h>

#include "testkit/scoped_cwd.h"
#include "domains/admin/code_analysis/tricky_tree.h"
#include "support/json/json.h"
#include "testkit/temp.h"

namespace halvo::comment_density {
namespace {

TEST(DensityFolderRuns, SameRecordsAsFileByFile) {
  test::TempDir dir{"halvo-density-runs"};
  auto paths = test::write_tricky_tree(dir);
  test::ScopedCwd cwd(dir.path());
  // 1: every file read; 40: the small ones skipped unread; 0: nothing skipped,
  // not even an empty file (the FIFO left out: with nothing skipped, opening it
  // waits for a writer on either road).
  for (std::uint64_t min_size : {1u, 40u, 0u}) {
    AnalysisConfig config = default_analysis_config();
    config.min_file_size = min_size;
    if (min_size == 0) std::erase_if(paths, [](const std::string& p) { return p.ends_with("pipe.ts"); });
    auto records = analyze_files_density(paths, config);
    ASSERT_EQ(records.size(), paths.size());
    int success = 0, skipped = 0, errors = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      auto expected = halvo::json::to_text(analyze_file_density(paths[i], config));
      ASSERT_EQ(halvo::json::to_text(records[i]), expected) << "min " << min_size << ": " << paths[i];
      success += records[i].status.kind == AnalysisStatus::Kind::Success;
      skipped += records[i].status.kind == AnalysisStatus::Kind::Skipped;
      errors += records[i].status.kind == AnalysisStatus::Kind::Error;
    }
    // Every kind of outcome is among them.
    EXPECT_GT(success, 100) << min_size;
    EXPECT_GT(errors, 3) << min_size;
    if (min_size == 40) {
      EXPECT_GT(skipped, 10);
    }
  }
}

}  // namespace
}  // namespace halvo::comment_density
