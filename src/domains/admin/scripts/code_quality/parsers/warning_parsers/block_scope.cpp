#include "domains/admin/scripts/code_quality/parsers/warning_parsers/block_scope.h"

namespace halvo::admin::code_quality {
namespace {

// A dispatch runs on one thread from start to end, so the block in hand is per thread.
thread_local const SharedText* current_block = nullptr;

}  // namespace

BlockScope::BlockScope(const SharedText& block) : previous_(current_block) { current_block = &block; }

BlockScope::~BlockScope() { current_block = previous_; }

SharedText share_block_text(std::string_view context) {
  if (current_block) {
    std::string_view block = *current_block;
    if (block.data() == context.data() && block.size() == context.size()) return *current_block;
  }
  return SharedText(std::string(context));
}

}  // namespace halvo::admin::code_quality
