/*
 * Decides whether an entry meets a filter. Conditions are joined by "and", and one that is not set
 * lets the entry through. FilterMatcher keeps a reference to the filter, so the filter must
 * outlive it.
 */
#include "domains/logging/commands/log_filter.h"

#include <algorithm>

#include "support/text/text.h"

namespace halvo::log {
namespace {

bool in(const std::vector<LogDomain>& list, const LogDomain& d) {
  return list.empty() || std::find(list.begin(), list.end(), d) != list.end();
}

// Case-sensitive substring test. Once a part is given, an absent value fails, even if the part is
// empty.
bool holds(const std::optional<std::string>& value, const std::optional<std::string>& part) {
  if (!part) return true;
  return value && value->find(*part) != std::string::npos;
}

}  // namespace

FilterMatcher::FilterMatcher(const LogFilter& filter) : filter_(filter) {
  if (filter.message) message_lower_ = text::to_lower(*filter.message);
}

bool FilterMatcher::matches(const LogEntry& e) const {
  const auto& f = filter_;
  if (f.min_level && e.level < *f.min_level) return false;
  if (!in(f.domains, e.domain)) return false;
  if (!holds(e.component, f.component)) return false;
  // An empty message text sets no condition, which also spares lower-casing each entry's message.
  if (message_lower_ && !message_lower_->empty() && text::to_lower(e.message).find(*message_lower_) == std::string::npos)
    return false;
  if (f.start_time && e.timestamp < *f.start_time) return false;
  if (f.end_time && e.timestamp > *f.end_time) return false;
  if (f.scope_filter) {
    const auto& s = *f.scope_filter;
    if (!in(s.domains, e.scope.domain)) return false;
    if (!holds(e.scope.module, s.module)) return false;
    if (!holds(e.scope.file, s.file)) return false;
    if (!holds(e.scope.function, s.function)) return false;
  }
  return true;
}

}  // namespace halvo::log
