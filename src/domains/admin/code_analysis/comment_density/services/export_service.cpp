/*
 * Turns a finished analysis into one text, as JSON, CSV or HTML, and writes it to a given path.
 * The format is chosen and the whole text built in memory before the path is looked at, so an
 * unknown format ends the call without touching the disk. The path is then confined to the export
 * roots and the text written in one atomic step. The HTML and CSV writers share the two-decimal
 * form of the density, but each has its own way of escaping text.
 */
#include "domains/admin/code_analysis/comment_density/services/export_service.h"

#include <fmt/format.h>

#include "platform/files/atomic_file.h"
#include "platform/paths/paths.h"
#include "support/json/numbers.h"
#include "support/text/text.h"

namespace halvo::comment_density {
namespace {

std::string two_decimals(double v) { return json::format_fixed(v, 2); }

// Replaces in a single pass, so the ampersand of an entity just written is not escaped a second
// time. Going byte by byte leaves UTF-8 text whole, as no byte of a multi-byte character equals
// one of these ASCII characters.
std::string html_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string csv_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // An inner quote gets a second one before it, so the three characters a"b come out as "a""b".
    // Commas and line breaks need no care of their own, since the field is quoted as a whole.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string write_density_html(const AnalysisResult& result) {
  std::string out =
      "<!DOCTYPE html>\n<html>\n<head>\n<title>Comment Density Analysis Report</title>\n<style>\n"
      "body { font-family: Arial, sans-serif; margin: 20px; }\n"
      "table { border-collapse: collapse; width: 100%; }\n"
      "th, td { border: 1px solid #ddd; padding: 8px; text-align: left; }\n"
      "th { background-color: #f2f2f2; }\n"
      "</style>\n</head>\n<body>\n<h1>Comment Density Analysis Report</h1>\n";
  out += fmt::format("<p><strong>Total Files:</strong> {}</p>\n", result.summary.total_files);
  out += "<p><strong>Average Density:</strong> " + two_decimals(result.summary.avg_density) + "%</p>\n";
  out +=
      "<table>\n<tr><th>File Path</th><th>Size (bytes)</th><th>Total Lines</th><th>Comment Lines</th>"
      "<th>Density (%)</th><th>File Type</th><th>Status</th></tr>\n";
  for (const auto& f : result.file_results) {
    out += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
                       html_escape(f.path), f.size, f.total_lines, f.comment_lines, two_decimals(f.density),
                       html_escape(f.file_type), html_escape(display_text(f.status)));
  }
  out += "</table>\n</body>\n</html>";
  return out;
}

std::string write_density_csv(const AnalysisResult& result) {
  std::string out = "File Path,Size (bytes),Total Lines,Comment Lines,Density (%),File Type,Status\n";
  for (const auto& f : result.file_results) {
    out += fmt::format("{},{},{},{},{},{},{}\n", csv_text(f.path), f.size, f.total_lines, f.comment_lines,
                       two_decimals(f.density), csv_text(f.file_type), csv_text(display_text(f.status)));
  }
  return out;
}

Result<std::string> export_analysis_results(const AnalysisResult& result, const std::string& format,
                                                   const std::string& output_path) {
  // The lower-cased copy serves the comparison only; the error below quotes the format as the
  // caller wrote it.
  std::string lower = text::to_lower(format);
  std::string content;
  std::string_view label;
  if (lower == "json") {
    content = json::to_pretty_text(result);
    label = "JSON";
  } else if (lower == "csv") {
    content = write_density_csv(result);
    label = "CSV";
  } else if (lower == "html") {
    content = write_density_html(result);
    label = "HTML";
  } else {
    return invalid_input("Unsupported export format: " + format);
  }

  auto roots = paths::export_roots();
  if (!roots) return fail(ErrorKind::Io, roots.error().text());
  auto target = paths::resolve_confined(output_path, *roots);
  // A path that does not resolve inside the roots is answered as PermissionDenied, while trouble
  // finding the roots or writing the file is Io, so callers can tell a refused place from a failed
  // disk operation.
  if (!target) return fail(ErrorKind::PermissionDenied, target.error().text());
  if (auto written = files::write_file_atomic(*target, content); !written)
    return fail(ErrorKind::Io, written.error().text());
  return fmt::format("Results exported to {}: {}", label, output_path);
}

}  // namespace halvo::comment_density
