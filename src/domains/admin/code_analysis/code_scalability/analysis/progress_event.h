#pragma once
// The text of one progress event of a scalability run. A run of a few thousand files
// sends two events per file, so the text is written straight into its string, in the
// key order and number forms the window reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvo::code_scalability {

struct ProgressEvent {
  std::string_view status;
  std::string_view message;
  std::uint64_t files_processed = 0;
  std::uint64_t total_files = 0;
  double percentage = 0.0;
  std::uint64_t estimated_time_remaining = 0;
  std::string_view current_method;
  std::string_view current_file;
  std::uint64_t duplicates_found = 0, patterns_found = 0, issues_found = 0;
  std::string_view timestamp;
};

std::string progress_event_text(const ProgressEvent& e);

}  // namespace halvo::code_scalability
