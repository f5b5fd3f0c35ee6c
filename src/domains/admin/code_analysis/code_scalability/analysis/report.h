#pragma once
// The Markdown report of a scalability result: a head with the facts of the
// run, then a section for each non-empty list (duplicate functions, similar
// patterns, refactoring opportunities, recommendations). Texts go in as they
// are stored; similarities as percent with two decimals.
#include <string>

#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"

namespace halvo::code_scalability {

std::string render_scalability_report(const ScalabilityResult& result);

}  // namespace halvo::code_scalability
