#pragma once
// While the dispatcher offers the lines of one warning block to the parsers, the block's
// text lives in one shared copy. A parser that keeps the block on its issue takes that
// copy instead of making its own, so a block of n lines that yields n issues holds its
// text once, not n times. Outside a scope (a parser called on its own) the text is copied.
#include <string_view>

#include "domains/admin/scripts/code_quality/code_issue.h"

namespace halvo::admin::code_quality {

class BlockScope {
 public:
  explicit BlockScope(const SharedText& block);
  ~BlockScope();
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;

 private:
  const SharedText* previous_;
};

// The scope's shared text when `context` is exactly the scope's block text (the same
// characters at the same place), else a copy of `context`.
SharedText share_block_text(std::string_view context);

}  // namespace halvo::admin::code_quality
