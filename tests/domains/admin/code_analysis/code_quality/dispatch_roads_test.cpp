// The cheap roads of the dispatch answer as the plain ones they stand for: the needle
// test before each parser's patterns, the type-checker head read from the whole match,
// the code read without a group, and the dispatcher with its remembered block searches
// against a plain dispatcher that offers every line of every block without any of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dispatch_support.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/parser_steps.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/registry.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/rust_parsers.h"
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/typescript_parsers.h"
#include "support/regex.h"
#include "support/text/text.h"
#include "testkit/temp.h"
#include "testkit_paths.h"

namespace cq = halvo::code_quality;
namespace fs = std::filesystem;
using halvo::code_quality::test::output_lines;
using halvo::code_quality::test::shared_registry;

namespace {
namespace roads {

const fs::path kFixtures = fs::path(HALVO_SOURCE_DIR) / "tests/fixtures";

std::vector<std::string> fixture_lines() {
  std::vector<std::string> out;
  for (const char* f : {"rust_warnings/cargo_check.txt", "rust_warnings/cargo_check_short.txt",
                        "rust_warnings/cargo_clippy.txt", "typescript_errors/tsc_output.txt"}) {
    for (auto& l : output_lines(halvo::test::read_file(kFixtures / f))) out.push_back(std::move(l));
  }
  return out;
}

// Lines made to sit on the edges of the needles: other cases, the letters that match
// "k" and "s" without regard to case, and words of the patterns in odd places.
std::vector<std::string> tricky_lines() {
  return {
      "WARNING: UNUSED IMPORT: `std::fmt`",
      "Warning[Dead_Code]: Fields `a` and `b` Are Never Read",
      "warning: methods `x` and `y` are never used",
      "warning: associated items `A` and `B` are never used",
      "WARNING: associated functions `new` and `old` ARE NEVER USED",
      "warning: enum `E` is never used",
      "warning: variant `V` is never constructed",
      "warning: field \xE2\x84\xAA is never read",            // Kelvin sign
      "warning: fields a and b are never read",
      "warnin\xC5\xBF: unu\xC5\xBF" "ed import: x",           // long s
      "wa\xE2\x84\xAArning: field `x` is never read",
      "warning: unused variable: `count`",
      "warning[unused_variables]: unused variable `x`",
      "WARNING  unused parameter `y`",
      "warning: function `f` is never used",
      "warning: constant `C` is never used",
      "warning: `x` is never read",
      "warning: struct `S` is never constructed",
      "warning: unused `let x`",
      "warning: variable does not need to be mutable",
      "warning: unnecessary parentheses around block return value",
      "warning: unreachable pattern",
      "warning: multiple methods are never used",
      "warning: creating a shared reference to mutable static",
      "warning: use of deprecated function `old`: gone",
      "warning: generated 3 warnings (run `cargo fix --lib -p x` to apply 2 suggestions)",
      "    Finished dev [unoptimized] target(s) in 3.5s",
      "src/a.ts(1,2): error TS2322: Type 'a' is not assignable to type 'b'.",
      "src/a.ts(1,2): error TS2345: Argument of type 'a' is not assignable to parameter of type 'b'.",
      "src/a.ts(1,2): error TS7006: Parameter 'x' implicitly has an 'any' type.",
      "src/a.ts(1,2): error TS2307: Cannot find module './m' or its corresponding type declarations.",
      "src/a.ts(1,2): error TS2724: '\"./m\"' has no exported member named 'a'. Did you mean 'b'?",
      "src/a.ts(1,2): error TS18048: 'x' is possibly 'undefined'.",
      "src/a.ts(1,2): error TS6133: 'x' is declared but its value is never read.",
      "src/a.ts(1,2): error TS1117: An object literal cannot have multiple properties with the same name.",
      "Type '{ a: number; }' is not assignable to type 'B'",
      "Object literal may only specify known properties",
      "error TS5: x",
      "",
  };
}

// Each parser's pattern list, where it has one.
std::vector<std::pair<std::string_view, const cq::PatternList*>> pattern_lists() {
  std::vector<std::pair<std::string_view, const cq::PatternList*>> out;
  for (const auto& p : shared_registry().parsers()) {
    if (auto* rust = dynamic_cast<const cq::RustWarningParser*>(p.get())) out.emplace_back(p->name(), &rust->patterns());
    if (auto* ts = dynamic_cast<const cq::TypeScriptParser*>(p.get())) out.emplace_back(p->name(), &ts->patterns());
  }
  return out;
}

TEST(DispatchRoads, RequiredLiteralsAreReadConservatively) {
  struct Case {
    const char* pattern;
    std::optional<std::string> literal;
  };
  const Case cases[] = {
      {R"(unused variable: `([^`]+)`)", "unused variable: `"},
      {R"(warning:\s*unused)", "warning:"},
      {R"(fields? are)", "field"},          // the "s" is optional
      {R"(ab+c)", "a"},                      // a repeated character is not certain
      {R"(abc{2}de)", "ab"},
      {R"(ab{x)", "ab"},                     // a "{" that is no repeat ends the run
      {R"(x\.y\(z)", "x.y(z"},               // escaped signs stand for themselves
      {R"(\d+ errors? found)", " error"},
      {R"(a|bcd)", std::nullopt},            // a top-level alternative
      {R"((?:a|b)cde)", "cde"},
      {R"((?i)warning)", std::nullopt},      // inline flags
      {R"(x(?i:abc)yz)", std::nullopt},
      {R"((?P<n>abc)de)", "de"},
      {R"([abc]def[)\]]gh)", "def"},
      {R"(\bword\b)", "word"},
      {R"(caf\x{e9}s and more)", "s and more"},
      {"na\xC3\xAFve text", "ve text"},      // only plain ASCII is taken
      {R"(.*)", std::nullopt},
      {R"(^Finished.*in\s+(\d+\.?\d*)s)", "Finished"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(cq::required_literal(c.pattern), c.literal);
  }
  // Without regard to case only the part between "k" and "s" letters counts, in lower case.
  EXPECT_EQ(cq::needle_of("(?i)warning: unused"), (cq::Needle{"warning: unu", true, ':'}));
  EXPECT_EQ(cq::needle_of("(?i)sks"), cq::Needle{});
  EXPECT_EQ(cq::needle_of("(?i)keys"), (cq::Needle{"ey", true, 0}));
  EXPECT_EQ(cq::needle_of(R"(` is never used)"), (cq::Needle{"` is never used", false, '`'}));
}

// A line that one of a parser's patterns matches always passes its needle test, with the
// line in the dispatcher's hand or not; and each pattern's needle lies in every match.
TEST(DispatchRoads, NeedlesNeverTurnAwayAMatchingLine) {
  auto lines = fixture_lines();
  for (auto& l : tricky_lines()) lines.push_back(l);
  const std::size_t plain = lines.size();
  for (std::size_t i = 0; i < plain; ++i) {  // the same lines in other cases
    lines.push_back(halvo::text::to_ascii_upper(lines[i]));
    lines.push_back(halvo::text::to_ascii_lower(lines[i]));
  }
  std::size_t matches = 0;
  for (const auto& [name, patterns] : pattern_lists()) {
    for (const auto& line : lines) {
      const bool any = patterns->any.is_match(line);
      {
        const cq::LineScope in_hand(line);
        ASSERT_EQ(cq::any_matches(*patterns, line), any) << name << ": " << line;
      }
      ASSERT_EQ(cq::any_matches(*patterns, line), any) << name << ": " << line;
      if (!any) continue;
      ++matches;
      for (const auto& p : patterns->list) {
        if (!p.is_match(line)) continue;
        const auto needle = cq::needle_of(p.pattern());
        if (needle.text.empty()) continue;
        const std::string seen = needle.folded ? halvo::text::to_ascii_lower(line) : line;
        EXPECT_TRUE(halvo::text::contains(seen, needle.text)) << p.pattern() << ": " << line;
      }
    }
  }
  EXPECT_GT(matches, 100u);  // the corpus reaches the patterns
}

// The groups of the type checker's head, taken from the whole match, are the groups of
// the pattern itself; where they cannot be told so, the extractor asks the pattern.
TEST(DispatchRoads, CheckerHeadReadFromTheWholeMatch) {
  const auto with_groups = halvo::regex::Regex::must(R"(^\s*(.+?)\((\d+),(\d+)\): (?:error|warning) TS\d+)");
  const auto whole = halvo::regex::Regex::must(R"(^\s*.+?\(\d+,\d+\): (?:error|warning) TS\d+)");
  const char* lines[] = {
      "src/a.ts(1,2): error TS2322: x",
      "  src/a.ts(10,20): warning TS6133: x",
      "\t \xC2\xA0\xE3\x80\x80src/a.ts(1,2): error TS1: x",  // blanks of other scripts
      "  (1,2): error TS1: x",                            // the path is the last blank
      " (1,2): error TS1: x (3,4): error TS2: y",
      "(1,2): error TS1: x",                              // no path at all
      "app/(group)/page.tsx(4,2): error TS2304: x",
      "a(1,2)b.ts(3,4): error TS5: x",
      "a.ts(1,2): note b.ts(3,4): error TS5: x",
      "a.ts(\xD9\xA1,2): error TS1: x",                   // other digits
      "a.ts(1,2): error TS\xD9\xA1\xD9\xA2: x",
      "a\xFF.ts(1,2): error TS1: x b.ts(3,4): error TS2: y",  // a broken byte in the path
      "a.ts(1,2): error TS1: x): error TS2",
      "a.ts(1,2):  error TS1: x",
      "a.ts(1,2): error TSx",
      "a.ts(12345678901,2): error TS1: x",
      "",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const auto m = with_groups.find(line);
    const auto span = whole.find_span(line);
    ASSERT_EQ(m.has_value(), span.has_value());
    if (!m) continue;
    const std::string_view text(line);
    if (auto groups = cq::checker_head_groups(text, text.substr(0, span->second))) {
      EXPECT_EQ(groups->path, *m->group(1));
      EXPECT_EQ(groups->line, *m->group(2));
      EXPECT_EQ(groups->column, *m->group(3));
    }
    // And the extractor as a whole, against the patterns with their groups.
    const cq::FileExtractor extractor;
    const auto loc = extractor.extract_location(text);
    auto digits = [](std::string_view d) {
      std::uint64_t v = 0;
      for (char c : d) {
        if (c < '0' || c > '9') return std::optional<std::uint32_t>();
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 0xFFFFFFFFull) return std::optional<std::uint32_t>();
      }
      return std::optional<std::uint32_t>(static_cast<std::uint32_t>(v));
    };
    if (digits(*m->group(2)) && digits(*m->group(3))) {
      EXPECT_EQ(loc.full_path, halvo::text::trim(*m->group(1)));
      EXPECT_EQ(loc.line, digits(*m->group(2)));
      EXPECT_EQ(loc.column, digits(*m->group(3)));
    }
  }
}

TEST(DispatchRoads, CodeAndMessageWithoutTheGroup) {
  const auto with_group = halvo::regex::Regex::must(R"((?:^\s*|: )(?:error|warning) (TS\d+):)");
  const char* lines[] = {
      "a.ts(1,2): error TS2322: Type 'x' is not assignable",
      "error TS5023: Unknown compiler option 'x'.",
      "  warning TS6133: x",
      "a: error TS\xD9\xA1\xD9\xA2: other digits",
      "a: error TS1: b: warning TS2: two codes",
      "a: error TS: none",
      "no code at all: here",
      "no colon",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const auto m = with_group.find(line);
    EXPECT_EQ(cq::typescript_code_of(line, "TS0"), m ? m->get(1) : std::string("TS0"));
    if (m) {
      EXPECT_EQ(cq::typescript_message(line, "-"), cq::trimmed(std::string_view(line).substr(m->end())));
    }
  }
}

// The plain dispatcher: the blocks cut as lists of lines, every line of a block offered
// with the block's text but without an open block or a line in hand, so that nothing is
// remembered or shared and every needle is looked for in the line itself.
cq::WarningDispatchResult plain_dispatch(const cq::WarningParserRegistry& registry,
                                         const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> blocks;
  std::vector<std::string> current;
  for (const auto& line : lines) {
    const std::string t = cq::trimmed(line);
    if (cq::contains(t, ": error TS") || cq::contains(t, ": warning TS")) {
      if (!current.empty()) blocks.push_back(std::move(current));
      current = {line};
    } else if (t.empty()) {
      if (!current.empty()) blocks.push_back(std::move(current));
      current.clear();
    } else if (cq::is_cargo_progress_line(line)) {
      if (!current.empty()) blocks.push_back(std::move(current));
      current.clear();
      blocks.push_back({line});
    } else if (cq::opens_compiler_message(line)) {
      if (!current.empty()) blocks.push_back(std::move(current));
      current = {line};
    } else {
      current.push_back(line);
    }
  }
  if (!current.empty()) blocks.push_back(std::move(current));
  // Each block through the real dispatcher alone would open it; offer the lines here.
  cq::WarningDispatchResult r;
  std::vector<std::pair<std::string, std::vector<cq::CodeIssue>>> groups;
  const cq::CargoSummaryParser summary;
  for (const auto& block : blocks) {
    const std::string text = cq::join(block, "\n");
    bool handled = false;
    const std::uint32_t before = r.issue_count;
    for (const auto& line : block) {
      if (summary.auto_fixable_count(line) || summary.extract_build_duration(line) || summary.is_tally_line(line)) {
        handled = true;
        continue;
      }
      for (const auto& parser : registry.parsers()) {
        if (auto issue = parser->parse(line, std::string_view(text))) {
          auto g = std::find_if(groups.begin(), groups.end(), [&](auto& e) { return e.first == parser->name(); });
          if (g == groups.end()) g = groups.insert(groups.end(), {std::string(parser->name()), {}});
          g->second.push_back(std::move(*issue));
          ++r.issue_count;
          handled = true;
          break;
        }
      }
    }
    if (!handled) {
      // The catch-all issue: only its count and place matter here.
      auto single = cq::dispatch_tool_warnings(registry, block);
      for (auto& t : single.tabs)
        for (auto& i : t.issues) {
          auto g = std::find_if(groups.begin(), groups.end(), [&](auto& e) { return e.first == t.id; });
          if (g == groups.end()) g = groups.insert(groups.end(), {t.id, {}});
          g->second.push_back(std::move(i));
          ++r.issue_count;
        }
    }
    (void)before;
  }
  for (auto& [kind, issues] : groups) {
    r.tabs.push_back(cq::IssueTab{kind, cq::tab_title(kind), cq::tab_icon(kind),
                                  static_cast<std::uint32_t>(issues.size()), std::move(issues)});
  }
  return r;
}

std::string answer_of(cq::WarningDispatchResult r) {
  for (auto& t : r.tabs)
    for (auto& i : t.issues) i.id.clear();
  r.build_duration.reset();
  r.fixable_count = 0;
  return halvo::json::to_text(r.tabs) + " " + std::to_string(r.issue_count);
}

TEST(DispatchRoads, DispatcherAnswersAsThePlainOne) {
  std::vector<std::vector<std::string>> inputs;
  for (const char* f : {"typescript_errors/tsc_output.txt", "rust_warnings/cargo_check.txt",
                        "rust_warnings/cargo_clippy.txt", "rust_warnings/cargo_check_short.txt"})
    inputs.push_back(output_lines(halvo::test::read_file(kFixtures / f)));
  // Long type-checker blocks whose lines repeat the head's words, with help and gutter
  // lines that every issue of the block reads.
  inputs.push_back({
      "src/a.ts(3,5): error TS2345: Argument of type 'string' is not assignable to parameter of type 'number'.",
      "  Argument of type 'string' is not assignable to parameter of type 'number'.",
      "    3 | call(\"x\");",
      "  = help: pass a number",
      "  help: check the call ^^^^",
      "  'x' is declared but its value is never read.",
      "  3 | other",
      "  Argument of type \"a\" is not assignable to parameter of type \"b\".",
      "src/b.ts(7,1): error TS2724: '\"./m\"' has no exported member named 'q'. Did you mean 'r'?",
      "  src/b.ts(7,1): error TS2724 has no exported member named",
      "      7 | import { q } from './m';",
      "  help: import r",
      "",
      "warning: unused variable: `x`",
      " --> src/main.rs:3:9",
      "  |",
      "3 |     let x = 1;",
      "  = help: prefix with underscore",
      "",
      "something else entirely",
      "and more of it: here",
  });
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& lines = inputs[i];
    EXPECT_EQ(answer_of(cq::dispatch_tool_warnings(shared_registry(), lines)),
              answer_of(plain_dispatch(shared_registry(), lines)));
  }
}

// The dispatcher handed a tool's whole output cuts it as `output_lines` does and lends
// every block out of one joined copy: the same answer as the dispatcher handed the lines,
// for line ends in "\r\n", a last line without an end, blank runs and blank ends.
TEST(DispatchRoads, WholeOutputAnswersAsItsLines) {
  std::vector<std::string> outputs;
  for (const char* f : {"typescript_errors/tsc_output.txt", "rust_warnings/cargo_check.txt",
                        "rust_warnings/cargo_clippy.txt", "rust_warnings/cargo_check_short.txt"})
    outputs.push_back(halvo::test::read_file(kFixtures / f));
  std::string crlf;
  for (char c : outputs[0]) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  outputs.push_back(crlf);
  outputs.push_back(outputs[1] + "\n\n\n" + outputs[0] + "no end");
  outputs.push_back("");
  outputs.push_back("\n \t\n\n");
  outputs.push_back("a.ts(1,2): error TS2304: Cannot find name 'x'.\r\nlast\r");
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answer_of(cq::dispatch_tool_output(shared_registry(), outputs[i])),
              answer_of(cq::dispatch_tool_warnings(shared_registry(), output_lines(outputs[i]))));
  }
  // Blocks are parts of the one joined copy, never copies of their own.
  auto r = cq::dispatch_tool_output(shared_registry(), outputs[0]);
  std::vector<const char*> starts;
  for (const auto& t : r.tabs)
    for (const auto& issue : t.issues)
      if (issue.full_text) starts.push_back(std::string_view(*issue.full_text).data());
  ASSERT_GE(starts.size(), 2u);
  const auto [low, high] = std::minmax_element(starts.begin(), starts.end());
  EXPECT_LT(static_cast<std::size_t>(*high - *low), outputs[0].size());
}

}  // namespace roads
}  // namespace
