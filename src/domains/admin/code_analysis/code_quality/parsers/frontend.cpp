/*
 * Turns the captured streams of a type-checker run or an ESLint run into sorted issue tabs.
 * Type-checker text goes through the warning dispatcher, while ESLint's standard output is first
 * read as a JSON report and reaches the dispatcher only when it is no such report. Warning lines
 * of one stream are then appended as stream issues, and sorting comes last so that they are put in
 * order too. `total_issues` holds what the report or the dispatcher gave, without those stream
 * issues.
 */
#include "domains/admin/code_analysis/code_quality/parsers/frontend.h"

#include "domains/admin/code_analysis/code_quality/parsers/backend.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "support/json/json.h"
#include "support/regex.h"
#include "support/text/text.h"

namespace halvo::code_quality {
namespace {

// A digit must follow `TS`, so "error TS2304: x" counts and "error TSX" does not; `\b` keeps out
// words that merely end in "error".
bool has_tsc_diagnostic(std::string_view text) {
  static const auto diagnostic = regex::Regex::must(R"(\b(?:error|warning) TS\d+)");
  for (auto line : text::lines(text))
    if (diagnostic.is_match(line)) return true;
  return false;
}

// A missing key, a negative or fractional number and one above 4294967295 all give nothing, so the
// cast below cannot cut off bits.
std::optional<std::uint32_t> u32_of(const json::Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_number_unsigned()) return std::nullopt;
  const auto n = it->get<std::uint64_t>();
  if (n > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

std::optional<std::string> text_of_key(const json::Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A fix is taken whole or not at all: without a text, or with a range that is not two unsigned
// 32-bit numbers, the issue carries none.
std::optional<CodeFix> fix_of(const json::Value& message) {
  auto it = message.find("fix");
  if (it == message.end() || !it->is_object()) return std::nullopt;
  auto range = it->find("range");
  auto text = text_of_key(*it, "text");
  if (range == it->end() || !range->is_array() || range->size() != 2 || !text) return std::nullopt;
  CodeFix fix;
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& n = (*range)[i];
    if (!n.is_number_unsigned() || n.get<std::uint64_t>() > 0xFFFFFFFFull) return std::nullopt;
    fix.range[i] = static_cast<std::uint32_t>(n.get<std::uint64_t>());
  }
  fix.text = *text;
  return fix;
}

// A message without a `ruleId` string still gets a code, "eslint", but its `rule` stays empty.
CodeIssue eslint_issue(const std::string& path, const json::Value& message, bool error) {
  const std::string kind = error ? "eslint_errors" : "eslint_warnings";
  const auto rule = text_of_key(message, "ruleId");
  CodeIssue issue;
  issue.id = new_issue_id();
  issue.issue_type = kind;
  issue.category = kind;
  issue.code = rule ? *rule : std::string("eslint");
  issue.rule = rule;
  issue.message = text_of_key(message, "message");
  issue.severity = error ? CodeIssueSeverity::Error : CodeIssueSeverity::Warning;
  FileLocation loc;
  loc.file = file_name_of(path);
  loc.full_path = path;
  loc.line = u32_of(message, "line");
  // A column means nothing without its line, so it is read only when the line was usable.
  if (loc.line) loc.column = u32_of(message, "column");
  fill_location(issue, loc);
  if (auto s = message.find("suggestions"); s != message.end() && s->is_array()) {
    for (const auto& suggestion : *s)
      if (suggestion.is_object())
        if (auto desc = text_of_key(suggestion, "desc")) issue.suggestions.push_back(*desc);
  }
  issue.fix = fix_of(message);
  // The general hint is added only when ESLint gave no suggestion of its own, and needs the fix
  // read just above.
  if (issue.fix && issue.suggestions.empty()) issue.suggestions.push_back("Run eslint --fix to apply the fix");
  return issue;
}

// ESLint's JSON report: an array of per-file results, each with its messages.
std::optional<std::vector<IssueTab>> eslint_report_tabs(std::string_view stdout_text) {
  // Nothing means "not a report" and sends the caller to the dispatcher; the report `[]` gives an
  // empty list instead, which still proves that the tool ran.
  if (text::trim(stdout_text).empty()) return std::nullopt;
  auto parsed = json::parse(stdout_text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  IssueTab errors{"eslint_errors", tab_title("eslint_errors"), tab_icon("eslint_errors"), 0, {}};
  IssueTab warnings{"eslint_warnings", tab_title("eslint_warnings"), tab_icon("eslint_warnings"), 0, {}};
  for (const auto& file : *parsed) {
    // One malformed file entry rejects the whole report, also after good entries, whereas a
    // message that is no object is merely skipped.
    if (!file.is_object()) return std::nullopt;
    auto path = text_of_key(file, "filePath");
    auto messages = file.find("messages");
    if (!path || messages == file.end() || !messages->is_array()) return std::nullopt;
    for (const auto& m : *messages) {
      if (!m.is_object()) continue;
      // ESLint marks errors with severity 2; a message with any other severity, or with none,
      // becomes a warning.
      const bool error = u32_of(m, "severity") == 2u;
      (error ? errors : warnings).issues.push_back(eslint_issue(*path, m, error));
    }
  }
  std::vector<IssueTab> tabs;
  for (auto* t : {&errors, &warnings}) {
    // The count must be taken before the tab is moved away; a tab without issues is left out.
    t->count = static_cast<std::uint32_t>(t->issues.size());
    if (t->count) tabs.push_back(std::move(*t));
  }
  return tabs;
}

std::uint32_t issues_in(const std::vector<IssueTab>& tabs) {
  std::uint32_t n = 0;
  for (const auto& t : tabs) n += t.count;
  return n;
}

}  // namespace

FrontendParseResult parse_tsc_output(const WarningParserRegistry& registry, const FileExtractor& extractor,
                                     std::string_view stderr_text, std::string_view stdout_text) {
  const std::string_view examined = text::trim(stdout_text).empty() ? stderr_text : stdout_text;
  auto dispatched = dispatch_tool_output(registry, examined);
  add_stream_issues(dispatched.tabs, extractor, stdout_text, "stdout");
  sort_tabs(dispatched.tabs);
  FrontendParseResult r;
  r.tabs = std::move(dispatched.tabs);
  // Only the tabs were moved out of `dispatched`, so its count can still be read here.
  r.total_issues = dispatched.issue_count;
  r.tool_report = has_tsc_diagnostic(stdout_text) || has_tsc_diagnostic(stderr_text);
  return r;
}

FrontendParseResult parse_eslint_output(const WarningParserRegistry& registry, const FileExtractor& extractor,
                                        std::string_view stdout_text, std::string_view stderr_text) {
  FrontendParseResult r;
  if (auto tabs = eslint_report_tabs(stdout_text)) {
    r.tabs = std::move(*tabs);
    r.total_issues = issues_in(r.tabs);
    r.tool_report = true;
  } else {
    auto dispatched = dispatch_tool_output(registry, stdout_text);
    r.tabs = std::move(dispatched.tabs);
    r.total_issues = dispatched.issue_count;
  }
  add_stream_issues(r.tabs, extractor, stderr_text, "stderr");
  sort_tabs(r.tabs);
  return r;
}

}  // namespace halvo::code_quality
