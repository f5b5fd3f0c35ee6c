/*
 * Turns per-file records into totals for the run, totals per language and a spread of density
 * against the recommended coverage. The three public functions each make their own pass over the
 * records and share no state. They differ in what they admit: the two summaries take successful
 * records only, while the distribution drops just the skipped ones.
 */
#include "domains/admin/code_analysis/comment_density/services/density_summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "domains/admin/code_analysis/comment_density/services/documentation_standards.h"

namespace halvo::comment_density {
namespace {

bool succeeded(const FileAnalysis& r) { return r.status.kind == AnalysisStatus::Kind::Success; }

// Grades by the ratio, not the difference: coverage 15 against a recommended 20 gives 0.75, hence
// Adequate. An infinite ratio passes the first test and is Excellent; NaN fails every comparison
// and ends as Poor.
DocumentationStatus rate(double coverage, double recommended) {
  double ratio = coverage / recommended;  // infinite for coverage above a recommendation of 0, NaN for 0 / 0
  if (ratio >= 1.2) return DocumentationStatus::Excellent;
  if (ratio >= 0.8) return DocumentationStatus::Good;
  if (ratio >= 0.6) return DocumentationStatus::Adequate;
  if (ratio >= 0.4) return DocumentationStatus::UnderDocumented;
  return DocumentationStatus::Poor;
}

}  // namespace

AnalysisSummary summarize_density(const std::vector<FileAnalysis>& records) {
  AnalysisSummary s;
  s.total_files = records.size();
  double sum = 0;
  std::uint64_t n = 0;
  for (const auto& r : records) {
    if (!succeeded(r)) continue;
    ++n;
    sum += r.density;
    if (r.density > 30) ++s.high_density_files;
    // The density bands overlap and leave a gap: 35 counts as both high and well documented, 15 as
    // none of these.
    if (r.density < 10) ++s.low_density_files, ++s.needs_improvement_files;
    if (r.density >= 20) ++s.well_documented_files;
    s.total_lines += r.total_lines;
    s.comment_lines += r.comment_lines;
  }
  // A plain mean over files, whatever their length: 10 lines at 50 and 1000 lines at 10 average
  // 30.
  s.avg_density = n == 0 ? 0 : sum / static_cast<double>(n);
  s.code_lines = s.total_lines > s.comment_lines ? s.total_lines - s.comment_lines : 0;
  return s;
}

std::vector<LanguageDensitySummary> summarize_languages(const std::vector<FileAnalysis>& records,
                                                        const AnalysisConfig& config) {
  std::vector<LanguageDensitySummary> out;
  std::map<std::string, std::size_t> index;
  std::vector<double> sums;
  for (const auto& r : records) {
    if (!succeeded(r) || r.file_type == "unknown") continue;
    // The map holds each language's position in both out and sums, which must grow together. The
    // result therefore keeps the order in which languages first appear.
    auto [it, fresh] = index.emplace(r.file_type, out.size());
    if (fresh) {
      LanguageDensitySummary l;
      l.language = r.file_type;
      l.max_density = r.density;
      l.min_density = r.density;
      out.push_back(std::move(l));
      sums.push_back(0);
    }
    // Taken only after the push_back above, which may move the elements and leave an earlier
    // reference dangling.
    auto& l = out[it->second];
    ++l.total_files;
    sums[it->second] += r.density;
    if (r.density > 30) ++l.high_density_files;
    if (r.density < 10) ++l.low_density_files;
    l.total_lines += r.total_lines;
    l.comment_lines += r.comment_lines;
    l.code_lines += r.total_lines > r.comment_lines ? r.total_lines - r.comment_lines : 0;
    l.max_density = std::max(l.max_density, r.density);
    l.min_density = std::min(l.min_density, r.density);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto& l = out[i];
    // At least 1, since an entry is created only together with its first record.
    double n = static_cast<double>(l.total_files);
    l.avg_density = sums[i] / n;
    l.avg_file_size = static_cast<double>(l.total_lines) / n;
    // Weighted by lines, unlike avg_density, and this is the figure the status is graded on.
    l.documentation_coverage =
        l.total_lines == 0 ? 0 : static_cast<double>(l.comment_lines) / static_cast<double>(l.total_lines) * 100;
    l.recommended_coverage = recommended_coverage_for(l.language, config);
    l.documentation_status = rate(l.documentation_coverage, l.recommended_coverage);
  }
  return out;
}

RatioDistribution ratio_distribution_of(const std::vector<FileAnalysis>& records, const AnalysisConfig& config) {
  RatioDistribution d;
  for (const auto& r : records) {
    // Error records stay in and are placed by the density they carry.
    if (r.status.kind == AnalysisStatus::Kind::Skipped) continue;
    double recommended = recommended_coverage_for(r.file_type, config);
    if (recommended > 0) {
      double ratio = r.density / recommended;
      if (ratio < 0.25) ++d.very_low;
      else if (ratio < 0.5) ++d.low;
      else if (ratio < 0.75) ++d.moderate;
      else if (ratio <= 1.25) ++d.optimal;
      else if (ratio <= 1.5) ++d.high;
      else ++d.very_high;  // above 1.5, or not a number
    } else if (r.density == 0) {
      // With no positive recommendation there is no ratio to form, so only a density of exactly 0
      // is optimal.
      ++d.optimal;
    } else {
      ++d.very_high;
    }
  }
  // Each record not skipped lands in exactly one bucket, so the sum is their number.
  d.total_files = d.very_low + d.low + d.moderate + d.optimal + d.high + d.very_high;
  return d;
}

}  // namespace halvo::comment_density
