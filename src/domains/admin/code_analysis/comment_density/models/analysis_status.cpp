/*
 * Converts a file's status to display text and to and from JSON. Reading accepts a bare string or
 * an object with one key and checks the shape before the content, so each malformed input gets its
 * own message. Writing exists twice, once as a value and once straight into the text, and a change
 * to one must be made in the other.
 */
#include "domains/admin/code_analysis/comment_density/models/analysis_status.h"

#include "support/text/quoted_start.h"

namespace halvo::comment_density {
namespace {

constexpr std::string_view kVariants = "`Success`, `Error` or `Skipped`";

}  // namespace

std::string display_text(const AnalysisStatus& s) {
  switch (s.kind) {
    case AnalysisStatus::Kind::Success: return "Success";
    case AnalysisStatus::Kind::Error: return "Error: " + s.text;
    case AnalysisStatus::Kind::Skipped: return "Skipped: " + s.text;
  }
  return "Success";
}

Result<AnalysisStatus> read_analysis_status(const json::Value& v) {
  if (v.is_string()) {
    const auto& name = v.get_ref<const std::string&>();
    if (name == "Success") return AnalysisStatus::success();
    // These two need a text, so the bare name is refused with a message of its own and not as an
    // unknown variant.
    if (name == "Error" || name == "Skipped") return fail("invalid type: unit variant, expected newtype variant");
    return fail("unknown variant `" + text::quoted_start(name) + "`, expected " + std::string(kVariants));
  }
  if (!v.is_object()) return fail(json::invalid_type_text(v, "enum AnalysisStatus"));
  // Rejects {} as well as an object with both "Error" and "Skipped"; past this point begin() is
  // the one member.
  if (v.size() != 1) return fail("invalid value: map, expected map with a single key");
  auto member = v.begin();
  const std::string& name = member.key();
  const json::Value& content = member.value();
  if (name == "Success") {
    // Success carries no text, so {"Success":"ok"} fails.
    if (!content.is_null()) return fail(json::invalid_type_text(content, "unit variant"));
    return AnalysisStatus::success();
  }
  if (name != "Error" && name != "Skipped")
    return fail("unknown variant `" + text::quoted_start(name) + "`, expected " + std::string(kVariants));
  if (!content.is_string()) return fail(json::invalid_type_text(content, "a string"));
  std::string text = content.get<std::string>();
  return name == "Error" ? AnalysisStatus::error(std::move(text)) : AnalysisStatus::skipped(std::move(text));
}

json::Value analysis_status_value(const AnalysisStatus& s) {
  switch (s.kind) {
    case AnalysisStatus::Kind::Success: return "Success";
    case AnalysisStatus::Kind::Error: return json::Value{{"Error", s.text}};
    case AnalysisStatus::Kind::Skipped: return json::Value{{"Skipped", s.text}};
  }
  return "Success";
}

}  // namespace halvo::comment_density

// Appends to out and leaves what is already there, as the status is written in the middle of a
// file's record.
void halvo::json::Codec<halvo::comment_density::AnalysisStatus>::write(std::string& out,
                                                                       const comment_density::AnalysisStatus& s) {
  using Kind = comment_density::AnalysisStatus::Kind;
  switch (s.kind) {
    // Leaves the switch for the shared last line, which also serves a kind outside the
    // enumerators.
    case Kind::Success: break;
    case Kind::Error:
    case Kind::Skipped:
      out += s.kind == Kind::Error ? "{\"Error\":" : "{\"Skipped\":";
      Codec<std::string>::write(out, s.text);
      out += '}';
      return;
  }
  out += "\"Success\"";
}
