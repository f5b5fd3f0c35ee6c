#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"

#include <map>
#include <memory>

#include "support/text/text.h"

namespace halvo::admin::code_quality {

struct BlockState {
  const SharedText* block;
  std::optional<std::vector<std::string_view>> lines;
  std::map<std::string, std::optional<std::string>, std::less<>> answers;
  std::map<std::string, std::vector<std::string>, std::less<>> lists;
  std::optional<FileLocation> location;
};

namespace {

// A dispatch runs on one thread from start to end, so the block in hand is per thread.
thread_local BlockState* current_state = nullptr;
thread_local const SharedText* current_block = nullptr;

// The open block's state when `text` is that block.
BlockState* state_of(std::string_view text) {
  if (!current_state) return nullptr;
  std::string_view block = *current_state->block;
  return block.data() == text.data() && block.size() == text.size() ? current_state : nullptr;
}

}  // namespace

BlockScope::BlockScope(const SharedText& block) : previous_(current_block) {
  current_block = &block;
  previous_state_ = current_state;
  state_ = std::make_unique<BlockState>(BlockState{&block, std::nullopt, {}, {}, std::nullopt});
  current_state = state_.get();
}

BlockScope::~BlockScope() {
  current_block = previous_;
  current_state = previous_state_;
}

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

template <class Answer, class Map>
Answer remember_in(std::string_view text, Map BlockState::*map, const std::string& key,
                   const std::function<Answer()>& search) {
  auto* s = state_of(text);
  if (!s) return search();
  auto& answers = s->*map;
  if (auto it = answers.find(key); it != answers.end()) return it->second;
  auto answer = search();
  answers.emplace(key, answer);
  return answer;
}

}  // namespace

std::optional<std::string> remembered(std::string_view text, const std::string& key,
                                      const std::function<std::optional<std::string>()>& search) {
  return remember_in(text, &BlockState::answers, key, search);
}

std::vector<std::string> remembered_list(std::string_view text, const std::string& key,
                                         const std::function<std::vector<std::string>()>& search) {
  return remember_in(text, &BlockState::lists, key, search);
}

FileLocation remembered_location(std::string_view text, const std::function<FileLocation()>& search) {
  auto* s = state_of(text);
  if (!s) return search();
  if (!s->location) s->location = search();
  return *s->location;
}

SharedText share_block_text(std::string_view context) {
  if (current_block) {
    std::string_view block = *current_block;
    if (block.data() == context.data() && block.size() == context.size()) return *current_block;
  }
  return SharedText(std::string(context));
}

}  // namespace halvo::admin::code_quality
