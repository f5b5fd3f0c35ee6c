// The whole dispatch of every recorded tool output, pinned: each tab and each issue as
// written, byte for byte, against a copy kept in tests/fixtures/dispatched. The other
// dispatch tests look at chosen fields; this one notices a change anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dispatch_support.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "support/text/text.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

namespace cq = halvo::code_quality;
namespace fs = std::filesystem;

namespace {
namespace pinned {

const fs::path kFixtures = fs::path(HALVO_SOURCE_DIR) / "tests/fixtures";

// The dispatch as lines: its counts, then each tab's heading followed by its issues.
// Issue ids are fresh on every run and are left empty.
std::vector<std::string> written_lines(const cq::WarningDispatchResult& r) {
  std::vector<std::string> out;
  cq::WarningDispatchResult counts = r;
  counts.tabs.clear();
  out.push_back(halvo::json::to_text(counts));
  out.push_back("error_count " + std::to_string(r.error_count));
  for (const auto& tab : r.tabs) {
    cq::IssueTab heading = tab;
    heading.issues.clear();
    out.push_back("tab " + halvo::json::to_text(heading));
    for (auto issue : tab.issues) {
      issue.id.clear();
      out.push_back(halvo::json::to_text(issue));
    }
  }
  return out;
}

TEST(DispatchPinned, RecordedOutputsAsWritten) {
  struct Case {
    const char* output;  // below tests/fixtures
    const char* pinned;  // below tests/fixtures/dispatched
  };
  const Case cases[] = {
      {"rust_warnings/cargo_check.txt", "cargo_check.jsonl"},
      {"rust_warnings/cargo_check_short.txt", "cargo_check_short.jsonl"},
      {"rust_warnings/cargo_clippy.txt", "cargo_clippy.jsonl"},
      {"typescript_errors/tsc_output.txt", "tsc_output.jsonl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const auto got =
        written_lines(cq::dispatch_tool_output(cq::test::shared_registry(), halvo::test::read_file(kFixtures / c.output)));
    const std::string pinned_text = halvo::test::read_file(kFixtures / "dispatched" / c.pinned);
    std::vector<std::string> want;
    for (auto l : halvo::text::lines(pinned_text)) want.emplace_back(l);

    const auto first_apart = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (first_apart.first == got.end() && first_apart.second == want.end()) continue;
    // The whole result beside the test's files, to compare with the pinned copy.
    const fs::path written = fs::path(::testing::TempDir()) / ("halvo-dispatched-" + std::string(c.pinned));
    std::ofstream(written) << halvo::text::join(got, "\n") << "\n";
    ADD_FAILURE() << "line " << (first_apart.first - got.begin() + 1) << " differs; the whole result is in "
                  << written.string() << "\n  got:    "
                  << (first_apart.first == got.end() ? std::string("(end)") : *first_apart.first)
                  << "\n  pinned: " << (first_apart.second == want.end() ? std::string("(end)") : *first_apart.second);
  }
}

}  // namespace pinned
}  // namespace
