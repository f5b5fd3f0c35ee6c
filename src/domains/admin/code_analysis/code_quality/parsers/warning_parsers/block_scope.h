#pragma once
// While the dispatcher offers the lines of one warning block to the parsers, the block's
// text lives in one shared copy. A parser that keeps the block on its issue takes that
// copy instead of making its own, so a block of n lines that yields n issues holds its
// text once, not n times. Outside a scope (a parser called on its own) the text is copied.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domains/admin/code_analysis/code_quality/code_issue.h"
#include "domains/admin/code_analysis/code_quality/parsers/file_extractor.h"

namespace halvo::code_quality {

struct BlockState;

class BlockScope {
 public:
  explicit BlockScope(const SharedText& block);
  ~BlockScope();
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;

 private:
  const SharedText* previous_;
  BlockState* previous_state_;
  std::unique_ptr<BlockState> state_;
};

// The scope's shared text when `context` is exactly the scope's block text (the same
// characters at the same place), else a copy of `context`.
SharedText share_block_text(std::string_view context);

// `part` as an issue text: a part of the open block's text when it lies inside it (a
// line, a message cut from one), shared rather than copied; else a copy.
IssueText share_text(std::string_view part);

// The lines of a text; for the open block they are cut once and then lent out.
class TextLines {
 public:
  explicit TextLines(std::string_view text);
  auto begin() const { return lines_->begin(); }
  auto end() const { return lines_->end(); }
  std::size_t size() const { return lines_->size(); }
  std::string_view operator[](std::size_t i) const { return (*lines_)[i]; }

 private:
  std::vector<std::string_view> own_;
  const std::vector<std::string_view>* lines_;
};

// A search of a text that depends on nothing but the text and `key`: for the open block
// it runs once per key and its answer is remembered, so that every line of a long block
// does not search the whole block again. A block of one line remembers nothing: each
// of its searches runs once anyway.
bool remembers(std::string_view text);  // whether answers about `text` are remembered
std::optional<std::string> remembered(std::string_view text, const std::string& key,
                                      const std::function<std::optional<std::string>()>& search);
std::vector<std::string> remembered_list(std::string_view text, const std::string& key,
                                         const std::function<std::vector<std::string>()>& search);
// Like `remembered_list`, but every caller in the block shares the one list.
SharedList remembered_shared_list(std::string_view text, const std::string& key,
                                  const std::function<std::vector<std::string>()>& search);
FileLocation remembered_location(std::string_view text, const std::function<FileLocation()>& search);

// The index (in `TextLines(text)`) of the first line for which `test` holds. For the open
// block the answer is remembered under `key`, which must name `test` fully.
std::optional<std::size_t> first_line_where(std::string_view text, const std::string& key,
                                            const std::function<bool(std::string_view)>& test);

// The indices of every line for which `test` holds, in order; remembered likewise, and
// shared rather than copied so that each line of a block can walk them.
using LineSelection = std::shared_ptr<const std::vector<std::size_t>>;
LineSelection lines_where(std::string_view text, const std::string& key,
                          const std::function<bool(std::string_view)>& test);

// The index of the first quoted source line numbered `n` (the gutter form "  12 | code",
// read as the pattern `^\s*12\s*\|`); with `with_text`, the first such line that has
// anything after the bar. For the open block all gutters are read once, so a lookup
// costs the same whatever the block's length.
std::optional<std::size_t> gutter_line(std::string_view text, std::uint32_t n, bool with_text = false);

}  // namespace halvo::code_quality
