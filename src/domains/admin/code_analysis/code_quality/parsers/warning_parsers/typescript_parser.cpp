/*
 * Turns one type-checker line, and the block of output around it, into the fields of an issue. A
 * parser first decides that the line is its own, then new_issue fills the common fields, and
 * finish_named_issue closes the issue from the code and line number found there, so it has to come
 * second. Steps on the line work on views of it, while steps on the block take an optional context
 * and give nothing without one. Searches of a block are remembered under a text key, so a key has
 * to name the search and every input that can change its result.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parser.h"

#include <algorithm>
#include <array>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "support/json/writer.h"
#include "support/regex.h"
#include "support/text/text.h"

namespace halvo::code_quality {
namespace {

// The code as printed after "error" or "warning": `(?:^\s*|: )(?:error|warning) (TS\d+):`,
// written without the group so that a search finds the whole match alone, which is far
// cheaper; the code is then the part after the match's last " ", less the closing ":".
const regex::Regex& code_pattern() {
  // Compiled once, at the first call, and shared by all later ones. The closing ":" is part of the
  // match, so the match's end is where typescript_message starts reading.
  static const auto p = regex::Regex::must(R"((?:^\s*|: )(?:error|warning) TS\d+:)");
  return p;
}

// In ": error TS2322:", 15 characters long, the last blank is at 7, so the code is the 15 - 7 - 2
// = 6 characters from 8: "TS2322". The pattern demands a blank before "TS", so one is there to
// find; any other text would break the arithmetic.
std::string code_in(std::string_view whole_match) {
  const auto blank = whole_match.rfind(' ');
  return std::string(whole_match.substr(blank + 1, whole_match.size() - blank - 2));
}

// A search of the open block that yields a yes or no, remembered like any other.
bool remembered_test(std::string_view block, const std::string& key, const std::function<bool()>& test) {
  // A yes is kept as a present text and a no as an absent one. Only the presence is read back, so
  // the text itself carries nothing.
  return remembered(block, key, [&] { return test() ? std::optional<std::string>("") : std::nullopt; }).has_value();
}

}  // namespace

TypeScriptParser::TypeScriptParser(ListView<std::string_view> patterns)
    : patterns_(compile_all(patterns)) {}

std::optional<RuleBMatch> TypeScriptParser::first_match(std::string_view text) const {
  return match_rule_b(patterns_, text);
}

// Message, suggestions and rule are left to the caller. The kind's type and category are pointed
// to, so they must outlive the issue; its code is copied into a string on the way, so a view of a
// caller's local string will do there.
CodeIssue TypeScriptParser::new_issue(const TypeScriptKind& kind, std::string_view text,
                                      std::optional<std::string_view> context) const {
  CodeIssue issue;
  issue.id = new_issue_id();
  issue.issue_type = IssueText::fixed(kind.issue_type);
  issue.category = IssueText::fixed(kind.category);
  issue.code = typescript_code_of(text, kind.code);
  issue.severity = kind.severity;
  fill_location(issue, file_extractor_.extract_location(text_of(text, context)));
  // Without a context the full text stays as the new issue had it; the line is not put in its
  // place.
  if (context) issue.full_text = share_block_text(*context);
  return issue;
}

std::optional<CodeIssue> TypeScriptParser::gated_issue(const TypeScriptKind& kind, std::string_view text,
                                                       std::optional<std::string_view> context,
                                                       const SharedList& suggestions) const {
  if (!any_matches(patterns_, text)) return std::nullopt;  // one of the patterns matches: no groups wanted
  CodeIssue issue = new_issue(kind, text, context);
  issue.message = share_text(text);
  issue.suggestions = suggestions;
  return issue;
}

std::string typescript_code_of(std::string_view text, std::string_view fallback) {
  if (auto m = code_pattern().find_span(text)) return code_in(text.substr(m->first, m->second - m->first));
  return std::string(fallback);
}

std::string_view typescript_message(std::string_view text, std::string_view fallback) {
  if (auto m = code_pattern().find_span(text)) return text::trim(text.substr(m->second));
  // With no code printed the last ":" decides: "note: see: here" gives "here". A line that ends in
  // ":" gives an empty message, not the fallback, which is for lines without any ":".
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return fallback;
  return text::trim(text.substr(colon + 1));
}

std::vector<std::string> help_lines(std::optional<std::string_view> context) {
  if (!context) return {};
  // The list depends on the block alone, so a constant key is enough.
  return remembered_list(*context, "typescript help lines", [&] {
    std::vector<std::string> out;
    for (auto line : TextLines(*context)) {
      if (!contains(line, "help:") || contains(line, "^^^^")) continue;
      // "  = help: add a field" becomes "add a field", while a line with "help:" but no "= "
      // before it keeps the word. Carets are tested again below because the removal can join two
      // halves: "^^= help:^^" passes the first test and then reads "^^^^".
      std::string rest = trimmed(text::replace_all(line, "= help:", ""));
      if (!rest.empty() && !contains(rest, "^^^^")) out.push_back(std::move(rest));
    }
    return out;
  });
}

namespace {

std::optional<std::string> typescript_source_line_in(std::string_view context, const std::string& number,
                                                     ListView<std::string_view> keywords) {
  const TextLines lines(context);
  // Pass 1, the gutter form "^\s*N\s*\|\s*(.+)$", read by hand.
  for (auto line : lines) {
    auto rest = text::trim_start(line);
    if (!rest.starts_with(number)) continue;
    // For number 12 the line "123 | x" leaves "3 | x" here, which does not start with "|", so a
    // longer number sharing the first digits is not taken.
    rest = text::trim_start(rest.substr(number.size()));
    if (!rest.starts_with('|') || rest.size() == 1) continue;
    return trimmed(rest.substr(1));
  }
  // Pass 2 runs when no line has the gutter form, and accepts text before the number: "> 12 | let
  // x" gives "let x". Keywords narrow this pass only.
  const std::string marker = number + " |";
  for (auto line : lines) {
    if (!contains(line, marker)) continue;
    if (keywords.size() && !contains_any(line, keywords)) continue;
    // The marker itself holds a "|", so find succeeds; an earlier "|" on the line would win over
    // the marker's.
    return trimmed(line.substr(line.find('|') + 1));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> typescript_source_line(std::optional<std::string_view> context,
                                                  std::optional<std::uint32_t> n,
                                                  ListView<std::string_view> keywords) {
  if (!context || !n) return std::nullopt;
  const std::string number = std::to_string(*n);
  // Nothing would be kept for such a block, so the search runs directly and no key is built.
  if (!remembers(*context)) return typescript_source_line_in(*context, number, keywords);
  std::string key = "typescript source line|" + number;
  // Pass 2 depends on the keywords, so they belong to the key. The line break keeps lists apart
  // that would otherwise join to the same text, such as "ab", "c" and "a", "bc".
  for (auto k : keywords) key.append("\n").append(k);
  return remembered(*context, key, [&] { return typescript_source_line_in(*context, number, keywords); });
}

bool contains_any(std::string_view text, ListView<std::string_view> parts) {
  for (auto p : parts)
    if (contains(text, p)) return true;
  return false;
}

// An empty list of parts is held by any block, yet the answer is still no without a context.
bool context_has_all(std::optional<std::string_view> context, ListView<std::string_view> parts) {
  if (!context) return false;
  auto holds_all = [&] {
    for (auto p : parts)
      if (!contains(*context, p)) return false;
    return true;
  };
  if (!remembers(*context)) return holds_all();
  std::string key = "typescript block holds";
  for (auto p : parts) key.append("\n").append(p);
  return remembered_test(*context, key, holds_all);
}

std::optional<std::string> group_of(const std::optional<RuleBMatch>& match, std::size_t index) {
  if (!match) return std::nullopt;
  auto g = match->match.group(index);
  if (!g) return std::nullopt;
  return std::string(*g);
}

IssueMetadata typescript_metadata(std::string_view code, std::string_view issue_type,
                                  ListView<NamedValue> names) {
  struct Entry {
    std::string_view key;
    const std::string* text;  // null: the value is null
  };
  // Entries only point to their values, so these two strings must live until the writing loop
  // ends; the names' values stay in the caller's list.
  const std::string code_text(code);
  const std::string type_text(issue_type);
  std::array<Entry, 8> fixed_room;
  std::vector<Entry> more_room;
  const std::size_t count = names.size() + 2;
  Entry* entries = fixed_room.data();
  // Two fixed entries and up to six names fit the room of 8 on the stack; a seventh name makes 9
  // and moves all entries to the vector.
  if (count > fixed_room.size()) {
    more_room.resize(count);
    entries = more_room.data();
  }
  std::size_t n = 0;
  entries[n++] = {"error_code", &code_text};
  entries[n++] = {"issue_type", &type_text};
  for (const auto& [key, value] : names) entries[n++] = {key, value ? &*value : nullptr};
  // In key order; of equal keys the one given last stays.
  std::stable_sort(entries, entries + n, [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::string out;
  out.reserve(64 + 32 * n);
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < n; ++i) {
    // An entry is skipped when its right neighbour has the same key. A name "error_code" is
    // entered after the fixed one, the stable sort keeps it there, and so its value replaces the
    // fixed value.
    if (i + 1 < n && entries[i + 1].key == entries[i].key) continue;
    if (!first) out += ',';
    first = false;
    json::append_string(out, entries[i].key);
    out += ':';
    if (entries[i].text) json::append_string(out, *entries[i].text);
    else out += "null";
  }
  out += '}';
  return IssueMetadata::from_written(IssueText(out));
}

void append(SharedList& to, std::vector<std::string> more) {
  to.append(std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Reads the issue's line number and code, so both must be final before the call: the number
// selects the quoted line, and the code goes into the rule and the metadata alike.
void finish_named_issue(CodeIssue& issue, std::string_view text, std::optional<std::string_view> context,
                        std::string_view metadata_type, ListView<NamedValue> names,
                        ListView<std::string_view> keywords) {
  issue.actual_code = typescript_source_line(context, issue.line_number, keywords);
  issue.rule = issue.code;
  issue.raw_line = share_text(text);
  issue.metadata = typescript_metadata(issue.code, metadata_type, names);
}

// A hint keeps views of its name and texts, so what they point to must outlive it; the same holds
// for when_block_holds.
TypeScriptHint for_name(std::string_view name, std::vector<std::string_view> texts) {
  return {TypeScriptHint::When::Named, name, {}, std::move(texts)};
}

TypeScriptHint help_lines_here() { return {TypeScriptHint::When::HelpLines, {}, {}, {}}; }

TypeScriptHint when_block_holds(std::vector<std::string_view> parts, std::vector<std::string_view> texts) {
  return {TypeScriptHint::When::BlockHolds, {}, std::move(parts), std::move(texts)};
}

namespace {

// Null means the name is not in the list; a pointer to an absent value means it was listed but got
// none. Of a name given twice the first counts here, while typescript_metadata lets the last one
// count.
const std::optional<std::string>* value_named(ListView<NamedValue> values, std::string_view name) {
  for (const auto& [key, value] : values)
    if (key == name) return &value;
  return nullptr;
}

// `text` with the name's value for every "$".
std::string with_value(std::string_view text, const std::string& value) {
  std::string out;
  for (char c : text) {
    // One pass over the template, so a "$" inside the value is not replaced again: "Add $" with
    // the value "a$b" gives "Add a$b".
    if (c == '$') out += value;
    else out += c;
  }
  return out;
}

}  // namespace

void add_hints(SharedList& to, const std::vector<TypeScriptHint>& hints, ListView<NamedValue> values,
               std::optional<std::string_view> context) {
  for (const auto& hint : hints) {
    switch (hint.when) {
      case TypeScriptHint::When::Named:
        // Both an unlisted name and a listed one without a value drop the hint, so no text goes
        // out with its "$" unfilled.
        if (const auto* value = value_named(values, hint.name); value && *value)
          for (auto t : hint.texts) to.push_back(with_value(t, **value));
        break;
      case TypeScriptHint::When::HelpLines:
        append(to, help_lines(context));
        break;
      case TypeScriptHint::When::BlockHolds:
        if (context_has_all(context, hint.parts))
          for (auto t : hint.texts) to.push_back(std::string(t));
        break;
    }
  }
}

}  // namespace halvo::code_quality
