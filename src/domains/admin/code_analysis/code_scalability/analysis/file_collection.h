#pragma once
// Which files a scalability run reads, and where its target folder lies.
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_scalability/models/scalability_records.h"
#include "support/result.h"

namespace halvo::code_scalability {

// The target folder of a run: `target_path` below the project root (the
// parent of the working directory). A leading "." and the separators right
// after it are dropped, so ".", "./src", ".\src" and "src" name folders below
// the root ("." the root itself, with a trailing "/"); an absolute path is
// used as it is. Backslashes become "/".
Result<std::string> resolve_scalability_target(std::string_view target_path);

// The files below request.target_path, in walk order (symbolic links
// followed where they lead inside the target, loops skipped): a file is kept
// when an include glob matches its relative path (with no include globs: *.ts
// and *.tsx when analyze_ts, *.rs when analyze_rust, *.js and *.jsx when
// analyze_other), no exclude glob matches it, its relative path holds no
// "node_modules" unless include_node_modules, and it is at most
// max_file_size bytes long.
Result<std::vector<std::string>> collect_scalability_files(const ScalabilityRequest& request);

}  // namespace halvo::code_scalability
