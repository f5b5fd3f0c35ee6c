#pragma once
// A finished result written out as JSON, CSV or an HTML page.
#include <string>

#include "domains/admin/code_analysis/comment_density/models/analysis_error.h"
#include "domains/admin/code_analysis/comment_density/models/results.h"

namespace halvo::comment_density {

// The HTML report: fixed head and style, the file count and average density,
// one table row per file (texts escaped); no line feed after "</html>".
std::string write_density_html(const AnalysisResult& result);

// The header line and one line per file, each ended by a line feed; text
// fields quoted with inner quotes doubled.
std::string write_density_csv(const AnalysisResult& result);

// Writes the result in `format` (json, csv or html, any letter case) to
// `output_path`, which must lie in the Documents or application data folder;
// answers "Results exported to {FORMAT}: {output_path}".
Result<std::string> export_analysis_results(const AnalysisResult& result, const std::string& format,
                                                   const std::string& output_path);

}  // namespace halvo::comment_density
