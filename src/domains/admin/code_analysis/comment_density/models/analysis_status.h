#pragma once
// How one file of a run fared. JSON: the string "Success", or an object with
// the single key "Error" / "Skipped" holding the text ({"Success":null} is
// read too). Display: "Success", "Error: {text}", "Skipped: {text}".
#include <string>

#include "support/json/json.h"

namespace halvo::comment_density {

struct AnalysisStatus {
  enum class Kind { Success, Error, Skipped };
  Kind kind = Kind::Success;
  std::string text;  // the message or the reason; empty for Success

  static AnalysisStatus success() { return {}; }
  static AnalysisStatus error(std::string message) { return {Kind::Error, std::move(message)}; }
  static AnalysisStatus skipped(std::string reason) { return {Kind::Skipped, std::move(reason)}; }

  bool operator==(const AnalysisStatus&) const = default;
};

std::string display_text(const AnalysisStatus& s);

Result<AnalysisStatus> read_analysis_status(const json::Value& v);
json::Value analysis_status_value(const AnalysisStatus& s);

}  // namespace halvo::comment_density

// Read through a value; written straight into the text, as every file's
// record of an analysis carries one (the same text as the value's).
template <>
struct halvo::json::Codec<halvo::comment_density::AnalysisStatus>
    : halvo::json::ValueCodec<halvo::comment_density::AnalysisStatus, halvo::comment_density::read_analysis_status,
                              halvo::comment_density::analysis_status_value> {
  static void write(std::string& out, const halvo::comment_density::AnalysisStatus& s);
};
