/*
 * Gives the Rust warning parsers their shared opening, and two searches for function lines in a
 * block's text. A parser hands over its patterns once, at construction; match_named then picks the
 * quoted name and finds the location. Both searches go through remembered, each under its own key,
 * and their answers depend on the text alone.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"

namespace halvo::code_quality {

RustWarningParser::RustWarningParser(ListView<std::string_view> patterns)
    : patterns_(compile_all(patterns)) {}

std::optional<NamedWarning> RustWarningParser::match_named(std::string_view line,
                                                           std::optional<std::string_view> context) const {
  auto m = match_rule_a(patterns_, line);
  if (!m) return std::nullopt;
  NamedWarning w{m->get(1), text_of(line, context), {}};
  // Searched in the whole text, since the compiler prints the path on a line below the message's
  // head.
  w.loc = file_extractor_.extract_location(w.text);
  return w;
}

std::optional<std::string> find_first_fn_line(std::string_view text) {
  return remembered(text, "first fn", [&]() -> std::optional<std::string> {
    for (auto line : TextLines(text)) {
      if (contains(line, "pub fn") || contains(line, "fn ")) return trimmed(line);
    }
    return std::nullopt;
  });
}

static std::string search_pub_fn_names(std::string_view text);

std::string collect_pub_fn_names(std::string_view text) {
  // The dereference relies on the search giving a string in every case, "unknown" included.
  return *remembered(text, "pub fn names", [&] { return std::optional<std::string>(search_pub_fn_names(text)); });
}

static std::string search_pub_fn_names(std::string_view text) {
  static const auto pattern = regex::Regex::must(R"(pub fn (\w+))");
  std::vector<std::string> names;
  for (auto line : TextLines(text)) {
    if (!contains(line, "pub fn") || !contains(line, "(")) continue;
    // Takes one name per line at most and keeps repeats; `pub async fn run()` never gets here, as
    // it does not hold "pub fn".
    if (auto m = pattern.find(line)) names.push_back(m->get(1));
  }
  if (names.empty()) return "unknown";
  if (names.size() == 1) return names[0];
  if (names.size() == 2) return names[0] + " and " + names[1];
  std::string out;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i) out += ", ";
    out += names[i];
  }
  return out + ", and " + names.back();
}

}  // namespace halvo::code_quality
