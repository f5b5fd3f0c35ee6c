// The progress event text, written directly, against the same event built as a JSON
// tree and written by the shared writer: the window reads both the same way.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "domains/admin/code_analysis/code_scalability/analysis/progress_event.h"
#include "support/json/json.h"

namespace halvo::code_scalability {
namespace {

// Holds the directly written progress event text to the exact string json::write gives for the
// same event. as_tree copies the event's fields into an ordered tree, so the order of entries here
// is the key order the direct writer has to keep. The test sends a list of events down both roads
// and compares whole strings, so a key that is renamed, moved or added on one side alone fails.
std::string as_tree(const ProgressEvent& e) {
  json::OrderedValue payload = {
      {"event_type", "analysis_event"},
      {"status", e.status},
      {"message", e.message},
      {"progress",
       {{"files_processed", e.files_processed},
        {"total_files", e.total_files},
        {"percentage", e.percentage},
        {"estimated_time_remaining", e.estimated_time_remaining}}},
      {"current_method", e.current_method},
      {"current_file", e.current_file},
      {"interim_results",
       {{"duplicates_found", e.duplicates_found},
        {"patterns_found", e.patterns_found},
        {"issues_found", e.issues_found}}},
      {"timestamp", e.timestamp},
  };
  return json::write(payload);
}

TEST(ProgressEventTest, SameTextAsTheTreeWriter) {
  // Mixes characters JSON has to escape (quote, backslash, tab) with two-byte and four-byte UTF-8
  // characters.
  const std::string odd_path = "src/\"quoted\"\\back\tslash/\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80.rs";
  // 0xFF and 0xFE occur nowhere in valid UTF-8, so both writers must treat broken bytes alike,
  // here and inside the message below.
  const std::string bad_bytes = "src/\xff\xfe.rs";
  const std::string bad_message = "Failed to read file " + bad_bytes;
  // Fields a case does not name keep their defaults. The numbers stress formatting: 100.0 / 3.0
  // has no finite decimal form, 1e-7 is very small, 1ULL << 40 needs more than 32 bits and the
  // uint64 maximum does not fit a signed 64-bit integer.
  const ProgressEvent cases[] = {
      {.status = "Started", .message = "Starting analysis of 0 files", .current_method = "Initializing",
       .timestamp = "2026-12-16T17:00:00.000000Z"},
      {.status = "InProgress", .message = "Analyzed 1/3 files", .files_processed = 1, .total_files = 3,
       .percentage = 100.0 / 3.0, .estimated_time_remaining = 12, .current_method = "Analyzing",
       .current_file = odd_path, .duplicates_found = 7, .patterns_found = 2, .issues_found = 1,
       .timestamp = "2026-12-16T17:00:00.123456Z"},
      {.status = "Error", .message = bad_message, .files_processed = 2, .total_files = 7,
       .percentage = 2.0 / 7.0 * 100.0, .current_method = "Error", .current_file = bad_bytes,
       .timestamp = "t"},
      {.status = "Completed", .message = "Analysis completed successfully", .files_processed = 1000000,
       .total_files = 1000000, .percentage = 100.0, .current_method = "Completed",
       .duplicates_found = std::numeric_limits<std::uint64_t>::max(), .timestamp = ""},
      {.status = "InProgress", .message = "control \x01\x1f end", .percentage = 1e-7,
       .estimated_time_remaining = 1ULL << 40, .current_method = "Starting", .current_file = "a\nb"},
  };
  for (const auto& e : cases) EXPECT_EQ(progress_event_text(e), as_tree(e)) << e.message;
}

}  // namespace
}  // namespace halvo::code_scalability
