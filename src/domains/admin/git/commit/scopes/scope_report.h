#pragma once
// A scope detection as a Markdown report: measures, the top five candidates and the rule hits
// per scope. Values are inserted as they are, without escaping.
#include <string>

#include "domains/admin/git/commit/scopes/scope_detector.h"

namespace halvo::commit {

std::string write_scope_report_markdown(const ScopeDetection& detection);

// A fraction as a percentage with two decimals, without the sign: 0.4286 -> "42.86".
std::string percent_text(double fraction);

}  // namespace halvo::commit
