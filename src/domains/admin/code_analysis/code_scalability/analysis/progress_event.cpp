/*
 * Writes one event as a JSON object by appending to a single string, with no document tree in
 * between. Keys and punctuation are fixed literals, while the event's texts and numbers go through
 * append functions. Commas and braces are placed by hand, so a new field must bring its own comma
 * and stay inside the right nested object.
 */
#include "domains/admin/code_analysis/code_scalability/analysis/progress_event.h"

#include <charconv>

#include "support/json/writer.h"
#include "support/json/numbers.h"

namespace halvo::code_scalability {
namespace {

// The key is copied without escaping, so it must be a literal that needs none.
void append_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void append_count(std::string& out, std::uint64_t n) {
  // The largest 64-bit count has 20 digits, so the conversion always fits and its error code needs
  // no check.
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, n);
  out.append(b, r.ptr);
}

}  // namespace

std::string progress_event_text(const ProgressEvent& e) {
  using json::append_string;
  std::string out;
  // Only a hint to avoid regrowth; a longer event still fits, as the string grows.
  out.reserve(384 + e.message.size() + e.current_file.size());
  out += "{\"event_type\":\"analysis_event\",";
  append_key(out, "status");
  append_string(out, e.status);
  out += ',';
  append_key(out, "message");
  append_string(out, e.message);
  out += ",\"progress\":{";
  append_key(out, "files_processed");
  append_count(out, e.files_processed);
  out += ',';
  append_key(out, "total_files");
  append_count(out, e.total_files);
  out += ',';
  append_key(out, "percentage");
  json::append_f64(out, e.percentage);
  out += ',';
  append_key(out, "estimated_time_remaining");
  append_count(out, e.estimated_time_remaining);
  out += "},";
  append_key(out, "current_method");
  append_string(out, e.current_method);
  out += ',';
  append_key(out, "current_file");
  append_string(out, e.current_file);
  out += ",\"interim_results\":{";
  append_key(out, "duplicates_found");
  append_count(out, e.duplicates_found);
  out += ',';
  append_key(out, "patterns_found");
  append_count(out, e.patterns_found);
  out += ',';
  append_key(out, "issues_found");
  append_count(out, e.issues_found);
  out += "},";
  append_key(out, "timestamp");
  append_string(out, e.timestamp);
  out += '}';
  return out;
}

}  // namespace halvo::code_scalability
