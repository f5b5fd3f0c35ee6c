#pragma once
// The modularity run: each file read and measured, graded into a weighted
// risk score with a level, its dependents filled from the other files'
// imports, the list sorted by risk, summed up and advised on.
#include <string>
#include <vector>

#include "domains/admin/code_analysis/modularity/models/config.h"
#include "domains/admin/code_analysis/modularity/models/results.h"
#include "domains/admin/code_analysis/modularity/services/imports.h"
#include "support/time/clock.h"

namespace halvo::modularity {

// A file that cannot be read as UTF-8 text is left out and named in
// `skipped` with the reason; the other files are analysed as usual. The files
// are read and measured on the blocking workers, in runs of one folder.
// `clock` times the run.
ModularityResult analyze_modularity_files(std::vector<std::string> files, ModularityConfig config,
                                          const time::Clock& clock);

// The careful road for one file: its whole text, or the reason it is left
// out ("Is a directory", "not a regular file", "stream did not contain valid
// UTF-8", ...). The run reads most files faster, with the same outcome.
Result<std::string> read_modularity_text(const std::string& path);

// The record of the file `path` (entry `index` of the resolver's list) whose
// text is `content`; its dependents are filled in later, from the whole run.
FileModularity measure_file(const std::string& path, std::string_view content, std::size_t index,
                            const ImportResolver& resolver, const ModularityConfig& config);

ModularitySummary summarize_modularity(const std::vector<FileModularity>& files);

std::vector<Recommendation> project_recommendations(const std::vector<FileModularity>& files,
                                                    const ModularitySummary& summary);

std::vector<std::string> modularity_recommendations(std::uint64_t lines, double complexity, double coupling,
                                                    double cohesion, const Thresholds& thresholds);

double risk_score_of(std::uint64_t lines, double complexity, double coupling, double cohesion,
                     const ModularityConfig& config);

Severity severity_of(std::uint64_t lines, double risk_score, const Thresholds& thresholds);

// The technical-debt factor of a risk score: 0.1 up to 3, 0.5 up to 6, 2 up
// to 8, 8 up to 10 (each band starting right above the one before), 0 below
// 0 and above 10.
double debt_factor(double risk_score);

}  // namespace halvo::modularity
