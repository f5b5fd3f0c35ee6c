#pragma once
// One file's comment density, and the checks of a file-list request.
#include <string>
#include <vector>

#include "domains/admin/code_analysis/comment_density/models/analysis_error.h"
#include "domains/admin/code_analysis/comment_density/models/requests.h"
#include "domains/admin/code_analysis/comment_density/models/results.h"

namespace halvo::comment_density {

// The files must be named, non-blank and reachable; min_file_size above 0.
Result<void> validate_analysis_request(const AnalysisRequest& request);

// Never fails: a file that cannot be read becomes an Error record with the
// error's display text; one shorter than min_file_size a Skipped record
// ("File too small"). density is comment lines per line in percent, rounded
// half away from zero to two decimals.
FileAnalysis analyze_file_density(const std::string& path, const AnalysisConfig& config);

// The record analyze_file_density gives for each path, in the paths' order.
// The files are spread over the blocking workers in runs of one folder: the
// folder is opened once, each regular file read whole with one read call
// into a buffer each worker keeps; any other entry, and any file that cannot
// be read so, takes analyze_file_density's road for its record.
std::vector<FileAnalysis> analyze_files_density(const std::vector<std::string>& paths, const AnalysisConfig& config);

}  // namespace halvo::comment_density
