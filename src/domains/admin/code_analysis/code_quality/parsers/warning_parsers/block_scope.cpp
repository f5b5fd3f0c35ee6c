/*
 * Keeps what has been found out about the warning block in hand, so that parsers offered its lines
 * one after another need not repeat the same searches. A `BlockScope` sets up a state for the
 * block on the current thread and puts the previous one back when it ends. The lookup functions
 * compare their text with that block by address and length: on a match they fill or read the
 * state, otherwise they compute the answer afresh. The state holds views into the block's text, so
 * the block must outlive its scope.
 */
#include "domains/admin/code_analysis/code_quality/parsers/warning_parsers/block_scope.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "support/text/text.h"

namespace halvo::code_quality {

// Where each gutter number first appears in a block, and first with text after the bar.
struct GutterEntry {
  // Both are indices into the block's lines. With "12 |" at index 3 and "12 | x" at index 7, this
  // is 3 and the next is 7.
  std::optional<std::size_t> first;
  std::optional<std::size_t> first_with_text;
};
using GutterIndex = std::unordered_map<std::string_view, GutterEntry>;

// Each kind of answer has its own map, so one key may serve in two of them without a clash.
struct BlockState {
  // Not owned: the caller of `BlockScope` keeps the text alive.
  const SharedText* block = nullptr;
  bool one_line = false;  // nothing to remember: each search runs once anyway
  std::optional<std::vector<std::string_view>> lines;
  std::map<std::string, std::optional<std::string>, std::less<>> answers;
  std::map<std::string, std::vector<std::string>, std::less<>> lists;
  std::map<std::string, SharedList, std::less<>> shared_lists;
  std::optional<FileLocation> location;
  std::map<std::string, std::optional<std::size_t>, std::less<>> firsts;
  std::map<std::string, LineSelection, std::less<>> selections;
  // The keys are views into the block's text, not copies.
  std::optional<GutterIndex> gutters;
};

namespace {

// A dispatch runs on one thread from start to end, so the block in hand is per thread.
thread_local BlockState* current_state = nullptr;
// Set and reset together with `current_state`; both are null while no scope is open on this
// thread.
thread_local const SharedText* current_block = nullptr;

// The open block's state when `text` is that block.
BlockState* state_of(std::string_view text) {
  // Comparing the place rather than the characters keeps this cheap however long the block is. An
  // equal copy elsewhere is not recognised, nor is the block's first line, which has the same
  // start but another length.
  if (!current_state) return nullptr;
  std::string_view block = *current_state->block;
  return block.data() == text.data() && block.size() == text.size() ? current_state : nullptr;
}

}  // namespace

// The outer block and state are saved before they are overwritten, so scopes can nest; for the
// outermost one both are null.
BlockScope::BlockScope(const SharedText& block) : previous_(current_block) {
  current_block = &block;
  previous_state_ = current_state;
  state_ = std::make_unique<BlockState>();
  state_->block = &block;
  state_->one_line = block.str().find('\n') == std::string::npos;
  current_state = state_.get();
}

// Scopes have to end in reverse order on the thread that opened them. The pointers are put back
// before `state_` is freed, since members are destroyed after this body.
BlockScope::~BlockScope() {
  current_block = previous_;
  current_state = previous_state_;
}

// For the open block `lines_` points into the block's state, so this object must not outlive the
// scope; otherwise it points to its own list. In both cases the lines are views into `text`.
TextLines::TextLines(std::string_view text) {
  if (auto* s = state_of(text)) {
    if (!s->lines) s->lines = text::lines(text);
    lines_ = &*s->lines;
  } else {
    own_ = text::lines(text);
    lines_ = &own_;
  }
}

namespace {

// The key must name the search fully, as a second search under the same key gets the first one's
// answer. No iterator is held while `search` runs, so it may itself remember other answers in the
// same map.
template <class Answer, class Map>
Answer remember_in(std::string_view text, Map BlockState::*map, const std::string& key,
                   const std::function<Answer()>& search) {
  auto* s = state_of(text);
  if (!s || s->one_line) return search();
  auto& answers = s->*map;
  if (auto it = answers.find(key); it != answers.end()) return it->second;
  auto answer = search();
  answers.emplace(key, answer);
  return answer;
}

}  // namespace

bool remembers(std::string_view text) {
  const auto* s = state_of(text);
  return s && !s->one_line;
}

// "Not found" is an answer too: the empty optional is stored, and a failed search is not repeated.
std::optional<std::string> remembered(std::string_view text, const std::string& key,
                                      const std::function<std::optional<std::string>()>& search) {
  return remember_in(text, &BlockState::answers, key, search);
}

std::vector<std::string> remembered_list(std::string_view text, const std::string& key,
                                         const std::function<std::vector<std::string>()>& search) {
  return remember_in(text, &BlockState::lists, key, search);
}

SharedList remembered_shared_list(std::string_view text, const std::string& key,
                                  const std::function<std::vector<std::string>()>& search) {
  // The wrapper turns the found list into a `SharedList` before it is stored, so the conversion
  // too happens once per key.
  return remember_in(text, &BlockState::shared_lists, key,
                     std::function<SharedList()>([&] { return SharedList(search()); }));
}

// There is a single slot and no key, so every caller must search in the same way. A location with
// no parts is also kept, as the outer optional alone tells whether the search has run.
FileLocation remembered_location(std::string_view text, const std::function<FileLocation()>& search) {
  auto* s = state_of(text);
  if (!s || s->one_line) return search();
  if (!s->location) s->location = search();
  return *s->location;
}

std::optional<std::size_t> first_line_where(std::string_view text, const std::string& key,
                                            const std::function<bool(std::string_view)>& test) {
  return remember_in(text, &BlockState::firsts, key, std::function<std::optional<std::size_t>()>([&] {
                       const TextLines lines(text);
                       for (std::size_t i = 0; i < lines.size(); ++i)
                         if (test(lines[i])) return std::optional<std::size_t>(i);
                       return std::optional<std::size_t>();
                     }));
}

LineSelection lines_where(std::string_view text, const std::string& key,
                          const std::function<bool(std::string_view)>& test) {
  return remember_in(text, &BlockState::selections, key, std::function<LineSelection()>([&] {
                       auto picked = std::make_shared<std::vector<std::size_t>>();
                       const TextLines lines(text);
                       for (std::size_t i = 0; i < lines.size(); ++i)
                         if (test(lines[i])) picked->push_back(i);
                       // The list becomes read-only here because later callers get the same one;
                       // with no matching line it is empty, not null.
                       return LineSelection(std::move(picked));
                     }));
}

namespace {

// White space as the patterns' `\s` knows it.
bool is_pattern_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The gutter number of a quoted source line and whether anything follows its bar.
struct Gutter {
  std::string_view number;
  bool has_text;
};
// "  12 | code" gives "12" with text and "12 |" gives "12" without. "   | ^^^" has no digits and
// "12 code" no bar, so both give nothing. Even a single blank after the bar counts as text.
std::optional<Gutter> read_gutter(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_pattern_space(line[i])) ++i;
  const std::size_t start = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == start) return std::nullopt;
  const std::string_view number = line.substr(start, i - start);
  while (i < line.size() && is_pattern_space(line[i])) ++i;
  if (i == line.size() || line[i] != '|') return std::nullopt;
  return Gutter{number, i + 1 < line.size()};
}

}  // namespace

// Numbers are compared as text, so a gutter written "012" does not match 12.
std::optional<std::size_t> gutter_line(std::string_view text, std::uint32_t n, bool with_text) {
  const std::string number = std::to_string(n);
  const TextLines lines(text);
  auto* s = state_of(text);
  // Without an open block there is nowhere to keep an index, so the lines are scanned up to the
  // first hit.
  if (!s) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto g = read_gutter(lines[i]);
      if (g && g->number == number && (!with_text || g->has_text)) return i;
    }
    return std::nullopt;
  }
  if (!s->gutters) {
    GutterIndex index;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto g = read_gutter(lines[i]);
      if (!g) continue;
      auto& entry = index[g->number];
      // Later repeats of a number do not replace the first, which keeps the index in agreement
      // with the scan above.
      if (!entry.first) entry.first = i;
      if (g->has_text && !entry.first_with_text) entry.first_with_text = i;
    }
    s->gutters = std::move(index);
  }
  auto it = s->gutters->find(number);
  if (it == s->gutters->end()) return std::nullopt;
  // With `with_text` this can still be nothing although the number was found, when each of its
  // lines ends at the bar.
  return with_text ? it->second.first_with_text : it->second.first;
}

// Unlike `share_block_text`, this takes any piece of the block, not just the whole of it.
IssueText share_text(std::string_view part) {
  return current_block ? IssueText::part_of(current_block->text(), part) : IssueText(part);
}

SharedText share_block_text(std::string_view context) {
  if (current_block) {
    std::string_view block = *current_block;
    if (block.data() == context.data() && block.size() == context.size()) return *current_block;
  }
  return SharedText(context);
}

}  // namespace halvo::code_quality
