#pragma once
// The files of a modularity analysis, collected from folders by glob patterns
// and the configuration's extension lists.
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/code_analysis/modularity/models/config.h"
#include "support/result.h"

namespace halvo::modularity {

// The 42 include patterns used when a request gives none, and the 7 exclude
// patterns always added to the request's.
const std::vector<std::string>& default_include_patterns();
const std::vector<std::string>& default_exclude_patterns();

// Walks each root (relative ones tried against the project root, then the
// working directory; missing ones skipped) without following links into
// other folders, and keeps the files that pass `is_candidate_file`. The
// patterns are matched against the path relative to the project root (the
// path relative to the root folder for files outside it), so a project below a
// folder named "build" still has files. Paths use "/"; the result is in walk
// order, root after root, duplicates kept. Fails only on a pattern that does
// not compile.
Result<std::vector<std::string>> collect_modularity_files(const std::vector<std::string>& roots,
                                                          const std::optional<std::vector<std::string>>& include,
                                                          const std::optional<std::vector<std::string>>& exclude,
                                                          const ModularityConfig& config);

}  // namespace halvo::modularity
