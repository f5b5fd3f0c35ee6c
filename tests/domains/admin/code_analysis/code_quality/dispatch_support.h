#pragma once
// Shared by the dispatch tests: tool output as lines, the registry built once, and
// what every dispatched issue must look like when written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "support/text/text.h"

namespace halvo::code_quality::test {

inline std::vector<std::string> output_lines(const std::string& text) {
  std::vector<std::string> out;
  for (auto l : text::lines(text)) out.emplace_back(l);
  return out;
}

inline const WarningParserRegistry& shared_registry() {
  static const auto r = register_warning_parsers();
  return r;
}

// The record's 21 keys in order, its metadata keys sorted, each tab's count and title.
inline void expect_issues_written_in_record_order(const WarningDispatchResult& r) {
  const std::vector<std::string> keys = {
      "id",   "issueType", "category",  "code",          "message",     "file",     "lineNumber",
      "line", "column",    "severity",  "actualCode",    "suggestions", "fullText", "rule",
      "fix",  "fullPath",  "directory", "fileExtension", "location",    "rawLine",  "metadata"};
  std::uint32_t total = 0;
  for (const auto& t : r.tabs) {
    EXPECT_EQ(t.count, t.issues.size());
    EXPECT_EQ(t.title, tab_title(t.id));
    total += t.count;
    for (const auto& issue : t.issues) {
      auto written = json::OrderedValue::parse(json::to_text(issue));
      std::vector<std::string> got;
      for (const auto& [k, v] : written.items()) got.push_back(k);
      EXPECT_EQ(got, keys);
      if (written["metadata"].is_object()) {
        std::vector<std::string> meta;
        for (const auto& [k, v] : written["metadata"].items()) meta.push_back(k);
        EXPECT_TRUE(std::is_sorted(meta.begin(), meta.end())) << written["metadata"].dump();
      }
    }
  }
  EXPECT_EQ(r.issue_count, total);
}

}  // namespace halvo::code_quality::test
