/*
 * Orders issue tabs for display and instantiates the JSON records of the issue types.
 */
#include "domains/admin/code_analysis/code_quality/code_issue.h"

#include <algorithm>

namespace halvo::code_quality {

void sort_tabs(std::vector<IssueTab>& tabs) {
  std::stable_sort(tabs.begin(), tabs.end(), [](const IssueTab& a, const IssueTab& b) {
    // Titles decide only between equal counts: b with 3, a with 3 and c with 7 become c, a, b.
    if (a.count != b.count) return a.count > b.count;
    // std::string compares as unsigned bytes through char_traits<char>::compare (memcmp).
    return a.title < b.title;
  });
}

}  // namespace halvo::code_quality

HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::CodeFix);
HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::CodeIssue);
HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::IssueTab);
