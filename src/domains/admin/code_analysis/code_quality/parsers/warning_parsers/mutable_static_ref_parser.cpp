#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"
#include "support/regex.h"
#include "support/text/text.h"

namespace halvo::code_quality {
namespace {

const regex::Regex& borrow_pattern() {
  static const auto borrow = regex::Regex::must(R"(&\s*(?:raw\s+const\s+|mut\s+)?([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*))");
  return borrow;
}

// Columns a character takes in the compiler's excerpt: two for East Asian wide ones.
std::size_t display_width(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The byte offset in `source` at which `columns` display columns (or, with `by_width`
// false, that many characters) have passed; none past the end.
std::optional<std::size_t> offset_after(std::string_view source, std::size_t columns, bool by_width) {
  std::size_t pos = 0, seen = 0;
  while (seen < columns) {
    if (pos >= source.size()) return std::nullopt;
    auto c = text::decode_utf8(source, pos);  // advances pos, also past a bad byte
    seen += by_width && c ? display_width(*c) : 1;
  }
  return seen == columns ? std::optional(pos) : std::nullopt;
}

// The static borrowed at byte `at` of the quoted source: the borrow starting there, or
// the name starting there right after a "&" (the carets mark the name).
std::optional<std::string> borrow_at(std::string_view source, std::size_t at) {
  const auto& borrow = borrow_pattern();
  if (auto m = borrow.find(source, at); m && m->start() == at) return m->get(1);
  const auto amp = at == 0 ? std::string_view::npos : source.rfind('&', at - 1);
  if (amp == std::string_view::npos) return std::nullopt;
  auto m = borrow.find(source, amp);
  if (m && m->start() == amp && m->group(1)->data() == source.data() + at) return m->get(1);
  return std::nullopt;
}

// The quoted source line numbered `n` (after its gutter) and the marker line below it.
struct Excerpt {
  std::string_view source;
  std::optional<std::size_t> caret;  // display columns before the first "^"
};
std::optional<Excerpt> excerpt_of(std::string_view text, std::uint32_t n) {
  static const auto marker = regex::Regex::must(R"(^\s*\|\s*\^)");
  const auto at = gutter_line(text, n);
  if (!at) return std::nullopt;
  const TextLines lines(text);
  const auto line = lines[*at];
  auto source = line.substr(line.find('|') + 1);
  if (!source.empty() && source.front() == ' ') source.remove_prefix(1);
  Excerpt found{source, std::nullopt};
  if (*at + 1 < lines.size()) {
    const auto below = lines[*at + 1];
    if (marker.is_match(below)) {
      const auto bar = below.find('|');
      const auto hat = below.find('^');
      if (hat >= bar + 2) found.caret = hat - bar - 2;
    }
  }
  return found;
}

// The static a quoted source line borrows: the one the carets below the excerpt mark,
// else the one at the warning's column (characters from 1), else the line's first
// borrow; "unknown" when there is none. The carets count display columns of the excerpt
// as shown (tabs shown as four blanks), the column characters of the file (a tab as one),
// so the carets decide when both are there.
std::string find_static_name(std::string_view text, const std::optional<std::string>& code_line,
                             std::optional<std::uint32_t> line_no, std::optional<std::uint32_t> column) {
  if (!code_line) return "unknown";
  if (line_no) {
    if (auto ex = excerpt_of(text, *line_no)) {
      if (ex->caret)
        if (auto at = offset_after(ex->source, *ex->caret, true))
          if (auto name = borrow_at(ex->source, *at)) return *name;
      if (column && *column >= 1 && ex->source.find('\t') == std::string_view::npos)
        if (auto at = offset_after(ex->source, *column - 1, false))
          if (auto name = borrow_at(ex->source, *at)) return *name;
    }
  }
  std::string_view line = *code_line;
  auto bar = line.find('|');
  std::string_view source = bar == std::string_view::npos ? line : line.substr(bar + 1);
  if (auto m = borrow_pattern().find(source)) return m->get(1);
  return "unknown";
}

}  // namespace

MutableStaticRefParser::MutableStaticRefParser()
    : RustWarningParser({
          R"(warning:\s*creating a shared reference to mutable static)",
          R"(warning\[static_mut_refs\]:\s*creating a shared reference to mutable static)",
          R"(warning:\s*shared reference to mutable static)",
          R"(warning:\s*mutable static reference)",
      }) {}

std::optional<CodeIssue> MutableStaticRefParser::parse(std::string_view line,
                                                       std::optional<std::string_view> context) const {
  if (!match_rule_b(patterns_, line)) return std::nullopt;
  const auto text = text_of(line, context);
  const auto loc = file_extractor_.extract_location(text);
  // The quoted source line whose number the warning gives, when it takes a reference.
  auto code_line = find_numbered_line(text, loc.line);
  if (code_line && !contains(*code_line, "&")) code_line.reset();

  static const std::vector<HintRule> rules = {
      fixed_hint("note: shared references to mutable statics are dangerous", "",
                 "Shared references to mutable statics are dangerous and can cause undefined behavior"),
      fixed_hint("note: it's undefined behavior if the static is mutated", "",
                 "Avoid creating shared references to mutable statics to prevent undefined behavior"),
      // Newer compilers write "(part of `#[warn(rust_2024_compatibility)]`)" before "on by default".
      fixed_hint("note: `#[warn(static_mut_refs)]`", "on by default",
                 "Consider using atomic types or thread-safe alternatives instead of mutable statics"),
      fixed_hint("raw const", "", "Use raw const access instead of shared references for mutable statics"),
  };
  auto suggestions = collect_hint_suggestions(text, rules);

  CodeIssue issue = full_location_issue("mutable_static_ref", "static_mut_refs", loc);
  issue.message = "Creating a shared reference to mutable static";
  issue.suggestions = std::move(suggestions);
  issue.actual_code = code_line ? *code_line : std::string(line);
  issue.raw_line = trimmed(line);
  const auto name = remembered(
      text, "static|" + number_or_unknown(loc) + "|" + (loc.column ? std::to_string(*loc.column) : std::string()),
      [&] { return std::optional<std::string>(find_static_name(text, code_line, loc.line, loc.column)); });
  issue.metadata = json::Value{{"static_name", *name}};
  return issue;
}

}  // namespace halvo::code_quality
