#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"
#include "support/text/text.h"

namespace halvo::code_quality {
namespace {

struct TabLook {
  std::string_view kind;
  std::string_view title;  // empty: the title made from the kind id
  std::string_view icon;
};

constexpr TabLook kTabs[] = {
#define HALVO_RUST_OWN_TAB(Type, kind, title, icon) {kind, title, icon},
#define HALVO_RUST_FAMILY_TAB(Type, Family, kind, title, icon) {kind, title, icon},
    HALVO_RUST_WARNING_KINDS(HALVO_RUST_OWN_TAB, HALVO_RUST_FAMILY_TAB)
#undef HALVO_RUST_OWN_TAB
#undef HALVO_RUST_FAMILY_TAB
#define HALVO_TYPESCRIPT_OWN_TAB(Type, kind, title, icon) {kind, title, icon},
#define HALVO_TYPESCRIPT_FAMILY_TAB(Type, Family, kind, title, icon) {kind, title, icon},
    HALVO_TYPESCRIPT_WARNING_KINDS(HALVO_TYPESCRIPT_OWN_TAB, HALVO_TYPESCRIPT_FAMILY_TAB)
#undef HALVO_TYPESCRIPT_OWN_TAB
#undef HALVO_TYPESCRIPT_FAMILY_TAB
    {"others", "Other Warnings", "⚠️"},
};

const TabLook* look_of(std::string_view kind) {
  for (const auto& t : kTabs)
    if (t.kind == kind) return &t;
  return nullptr;
}

// "_" as blanks, words split at white space, each word's first character upper-cased.
std::string default_title(std::string_view kind) {
  std::vector<std::string> words;
  for (auto& word : text::split_whitespace(text::replace_all(kind, "_", " "))) {
    std::size_t pos = 0;
    text::decode_utf8(word, pos);
    words.push_back(text::to_upper(std::string_view(word).substr(0, pos)) + word.substr(pos));
  }
  return text::join(words, " ");
}

// A compiler error's head ("error: ...", "error[E0425]: ..."), not the closing line that
// counts them ("error: could not compile ...", "error: aborting due to ...").
bool is_error_head(std::string_view first_line) {
  const std::string_view t = text::trim(first_line);
  if (!(t.starts_with("error:") || t.starts_with("error["))) return false;
  return !contains(t, "could not compile") && !contains(t, "aborting due to");
}

CodeIssue catch_all_issue(const FileExtractor& extractor, std::string_view first_line,
                          const SharedText& block_text) {
  const auto loc = extractor.extract_location(block_text);
  CodeIssue issue;
  issue.id = new_issue_id();
  issue.issue_type = "other_warning";
  issue.category = "others";
  issue.code = "other";
  issue.rule = "other";
  issue.message = std::string(first_line);
  // The whole location the block holds (its path, folder and label), as a parser's issue.
  fill_found_location(issue, loc);
  issue.severity = CodeIssueSeverity::Warning;
  issue.suggestions = {"Review the warning details"};
  issue.full_text = block_text;
  return issue;
}

// A warning block: the lines [first, last) of the output.
struct BlockSpan {
  std::size_t first;
  std::size_t last;
  bool progress = false;  // one of cargo's progress lines, which tells no warning
};

// Runs of lines ended by a blank line. A type-checker head, and a compiler message's
// head, opens its own block; so does a line that cargo prints between the messages
// of its crates without a blank line (a progress line, alone).
std::vector<BlockSpan> cut_blocks(const std::vector<std::string_view>& lines) {
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<BlockSpan> blocks;
  std::size_t open = none;  // the first line of the block being read
  auto close = [&](std::size_t end) {
    if (open != none) blocks.push_back({open, end});
    open = none;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (contains(line, ": error TS") || contains(line, ": warning TS")) {
      close(i);
      open = i;
    } else if (text::trim(line).empty()) {
      close(i);
    } else if (is_cargo_progress_line(line)) {
      close(i);
      blocks.push_back({i, i + 1, true});
    } else if (opens_compiler_message(line)) {
      close(i);
      open = i;
    } else if (open == none) {
      open = i;
    }
  }
  close(lines.size());
  return blocks;
}

// The output's lines joined by "\n" into one text that every block's text is a part of,
// and the lines as parts of it: a block is then lent out, never copied.
struct JoinedOutput {
  SharedText text;
  std::vector<std::string_view> lines;
};

template <class Lines>
JoinedOutput join_output(const Lines& lines) {
  std::vector<std::size_t> starts;
  JoinedOutput out;
  {
    std::size_t size = lines.empty() ? 0 : lines.size() - 1;
    for (const auto& l : lines) size += l.size();
    std::string text;
    text.reserve(size);
    starts.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i) text += '\n';
      starts.push_back(text.size());
      text.append(lines[i]);
    }
    out.text = SharedText::held_apart(text);
  }
  const char* base = out.text.str().data();
  out.lines.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.lines.emplace_back(base + starts[i], std::string_view(lines[i]).size());
  return out;
}

// The text of the lines [first, last): the part of the joined output they span.
std::string_view block_part(const JoinedOutput& output, BlockSpan block) {
  const auto first = output.lines[block.first];
  const auto last = output.lines[block.last - 1];
  return {first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data())};
}

}  // namespace

WarningParserRegistry::WarningParserRegistry(std::vector<std::unique_ptr<WarningParser>> parsers)
    : parsers_(std::move(parsers)) {}

std::vector<std::unique_ptr<WarningParser>> rust_warning_parsers() {
  std::vector<std::unique_ptr<WarningParser>> p;
#define HALVO_RUST_MAKE(Type, ...) p.push_back(std::make_unique<Type>());
  HALVO_RUST_WARNING_KINDS(HALVO_RUST_MAKE, HALVO_RUST_MAKE)
#undef HALVO_RUST_MAKE
  p.push_back(std::make_unique<CargoSummaryParser>());
  return p;
}

std::vector<std::unique_ptr<WarningParser>> typescript_warning_parsers() {
  std::vector<std::unique_ptr<WarningParser>> p;
#define HALVO_TYPESCRIPT_MAKE(Type, ...) p.push_back(std::make_unique<Type>());
  HALVO_TYPESCRIPT_WARNING_KINDS(HALVO_TYPESCRIPT_MAKE, HALVO_TYPESCRIPT_MAKE)
#undef HALVO_TYPESCRIPT_MAKE
  p.push_back(std::make_unique<TypeScriptUniversalParser>());
  return p;
}

WarningParserRegistry register_warning_parsers() {
  auto parsers = rust_warning_parsers();
  for (auto& p : typescript_warning_parsers()) parsers.push_back(std::move(p));
  return WarningParserRegistry(std::move(parsers));
}

std::string tab_title(std::string_view kind) {
  if (const auto* t = look_of(kind); t && !t->title.empty()) return std::string(t->title);
  return default_title(kind);
}

std::string tab_icon(std::string_view kind) {
  if (const auto* t = look_of(kind)) return std::string(t->icon);
  return "❓";
}

namespace {

WarningDispatchResult dispatch_joined(const WarningParserRegistry& registry, const JoinedOutput& output) {
  const std::vector<std::string_view>& lines = output.lines;
  // Its expressions are compiled once for the process, and what they learn while
  // matching stays with them: a parser of its own per call paid both every time.
  static const CargoSummaryParser summary;
  WarningDispatchResult result;

  const std::vector<BlockSpan> blocks = cut_blocks(lines);

  // Groups in the order their kinds first appear. A line yields one issue at most and a
  // block without any one catch-all issue, so the lines and blocks still to come bound
  // what a new group can get: its room is set aside once, and an issue is never moved
  // again when the group grows. Room that is never written costs no memory; past a cap
  // (output far beyond any real run) a group grows as usual.
  constexpr std::size_t kMostRoom = std::size_t{1} << 18;
  std::vector<std::pair<std::string, std::vector<CodeIssue>>> groups;
  // Keyed by the kind names as the parsers give them, which live as long as the registry.
  std::unordered_map<std::string_view, std::size_t> group_index;
  std::size_t room = 0;
  auto add = [&](std::string_view kind, CodeIssue&& issue) {
    auto [it, fresh] = group_index.try_emplace(kind, groups.size());
    if (fresh) {
      groups.emplace_back(std::string(kind), std::vector<CodeIssue>{});
      groups.back().second.reserve(std::min(room, kMostRoom));
    }
    groups[it->second].second.push_back(std::move(issue));
    ++result.issue_count;
  };

  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const BlockSpan block = blocks[b];
    const SharedText block_text(output.text, block_part(output, block));
    const std::string_view context = block_text;
    const BlockScope scope(block_text);
    const std::uint32_t before = result.issue_count;
    room = (lines.size() - block.first) + (blocks.size() - b);
    bool handled = false;
    for (std::size_t i = block.first; i < block.last; ++i) {
      const std::string_view line = lines[i];
      const LineScope line_scope(line);
      --room;
      if (auto count = summary.auto_fixable_count(line)) {
        result.fixable_count = *count;
        handled = true;
        continue;
      }
      if (auto seconds = summary.extract_build_duration(line)) {
        result.build_duration = *seconds;
        handled = true;
        continue;
      }
      if (summary.is_tally_line(line)) {
        handled = true;
        continue;
      }
      for (const auto& parser : registry.parsers()) {
        if (auto issue = parser->parse(line, context)) {
          add(parser->name(), std::move(*issue));
          handled = true;
          break;
        }
      }
    }
    if (!handled && !block.progress)
      add("others", catch_all_issue(registry.file_extractor(), lines[block.first], block_text));
    if (is_error_head(lines[block.first])) result.error_count += result.issue_count - before;
  }

  for (auto& [kind, issues] : groups) {
    IssueTab tab;
    tab.id = kind;
    tab.title = tab_title(kind);
    tab.icon = tab_icon(kind);
    tab.count = static_cast<std::uint32_t>(issues.size());
    tab.issues = std::move(issues);
    result.tabs.push_back(std::move(tab));
  }
  return result;
}

}  // namespace

WarningDispatchResult dispatch_tool_warnings(const WarningParserRegistry& registry,
                                             const std::vector<std::string>& lines) {
  return dispatch_joined(registry, join_output(lines));
}

WarningDispatchResult dispatch_tool_output(const WarningParserRegistry& registry, std::string_view output) {
  if (output.find('\r') == std::string_view::npos) {
    // Lines ended by "\n" alone are joined by it already: one copy of the output is the
    // joined text, and its lines are cut from that copy.
    JoinedOutput joined;
    joined.text = SharedText::held_apart(output);
    joined.lines = text::lines(joined.text.str());
    return dispatch_joined(registry, joined);
  }
  return dispatch_joined(registry, join_output(text::lines(output)));
}

}  // namespace halvo::code_quality

HALVO_JSON_RECORD_INSTANCE(halvo::code_quality::WarningDispatchResult);
