/*
 * Each configuration becomes an immutable plan with ready-made mask labels and a sampling
 * interval, and new settings replace the whole plan at once. An entry going through prepare is
 * counted under its domain and component when sampling is on, then masked in place with the same
 * plan. One mutex guards the plan and the counters, while an atomic version number lets each
 * thread reuse its cached plan without locking until the settings change. The process-wide slot at
 * the end has its own lock, and replacing its collector also moves the slot generation.
 */
#include "domains/logging/services/log_collector.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "support/sync/mutex.h"
#include "support/text/text.h"
#include "domains/logging/services/slot_generation.h"

namespace halvo::log {
namespace {

struct Mask {
  std::string pattern;
  std::string label;
};

// The settings with the mask labels worked out once.
struct Plan {
  LogCollectorConfig config;
  std::vector<Mask> masks;  // empty patterns left out: they would match everywhere
  bool samples = false;
  std::uint64_t keep_interval = 1;  // 0: keep nothing
};

std::shared_ptr<const Plan> make_plan(LogCollectorConfig config) {
  auto plan = std::make_shared<Plan>();
  for (const auto& p : config.sensitive_patterns)
    if (!p.empty()) plan->masks.push_back({p, "[MASKED_" + text::to_upper(p) + "]"});
  double rate = config.sampling_rate;
  plan->samples = !(rate >= 1.0);  // NaN samples too
  if (plan->samples) {
    // Negated so that NaN, which fails every ordered comparison, joins zero and negative rates
    // here; none of them reaches the division.
    if (!(rate > 0.0)) {
      plan->keep_interval = 0;
    } else {
      // The fraction is cut off: a rate of 0.25 gives 4 and 0.3 gives 3. A tiny rate can give 2^64
      // or more, even infinity, and casting that to a 64-bit integer is undefined, hence the cap.
      double q = std::trunc(1.0 / rate);
      plan->keep_interval = q >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                                        : static_cast<std::uint64_t>(q);
    }
  }
  plan->config = std::move(config);
  return plan;
}

// The first occurrence of a non-empty pattern at or after `from`, as std::string::find answers:
// the first byte is searched with memchr, the rest (a few bytes) compared inline rather than
// through a library call per candidate.
std::size_t find_pattern(std::string_view text, std::string_view pattern, std::size_t from) {
  const std::size_t n = pattern.size();
  // The length test comes first so that the subtraction cannot wrap. With 5 bytes of text and a
  // pattern of 3, the last start that passes is 2.
  if (n > text.size() || from > text.size() - n) return std::string::npos;
  const char* t = text.data();
  const char* p = pattern.data();
  const char* end = t + (text.size() - n) + 1;  // past the last place a match can start
  for (const char* at = t + from; at < end; ++at) {
    at = static_cast<const char*>(std::memchr(at, p[0], static_cast<std::size_t>(end - at)));
    if (!at) return std::string::npos;
    std::size_t k = 1;
    while (k < n && at[k] == p[k]) ++k;
    if (k == n) return static_cast<std::size_t>(at - t);
  }
  return std::string::npos;
}

void mask_text(const std::vector<Mask>& masks, std::string& text) {
  // Each pattern runs over the result of the ones before it, so list order matters. Within one
  // pattern the search resumes after the match in the old text, so matches do not overlap and a
  // label just written is not searched again.
  for (const auto& m : masks) {
    std::size_t pos = find_pattern(text, m.pattern, 0);
    if (pos == std::string::npos) continue;
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t from = 0;
    while (pos != std::string::npos) {
      out.append(text, from, pos - from);
      out += m.label;
      from = pos + m.pattern.size();
      pos = find_pattern(text, m.pattern, from);
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
}

void mask_entry(const std::vector<Mask>& masks, LogEntry& entry) {
  mask_text(masks, entry.message);
  if (!entry.context.is_object() || entry.context.empty()) return;
  json::Value masked = json::Value::object();
  for (auto& [key, value] : entry.context.items()) {
    const Mask* hit = nullptr;
    auto lower = text::to_lower(key);
    for (const auto& m : masks) {
      if (lower.find(m.pattern) != std::string::npos) {
        hit = &m;
        break;
      }
    }
    // Keys that hit the same mask share one label: "password" and "old_password" both become
    // "[MASKED_PASSWORD]" and leave a single member.
    if (hit) {
      // A value under a sensitive key is a secret whatever it looks like.
      masked[hit->label] = hit->label;
      continue;
    }
    json::Value v = std::move(value);
    if (v.is_string()) mask_text(masks, v.get_ref<std::string&>());
    masked[key] = std::move(v);
  }
  entry.context = std::move(masked);
}

}  // namespace

void mask_sensitive_fields(const LogCollectorConfig& config, LogEntry& entry) {
  mask_entry(make_plan(config)->masks, entry);
}

struct LogCollector::Shared {
  sync::Mutex mutex;
  std::shared_ptr<const Plan> plan HALVO_GUARDED_BY(mutex);
  std::unordered_map<std::string, std::uint64_t> counters HALVO_GUARDED_BY(mutex);
  // Tells collectors apart in the per-thread cache, since every new one starts at version 1.
  // Numbering starts at 1, so an empty cache with serial 0 matches none.
  const std::uint64_t serial = next_serial();
  std::atomic<std::uint64_t> version{1};

  static std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> n{1};
    return n.fetch_add(1, std::memory_order_relaxed);
  }

  // The settings in force, kept per thread until they change.
  std::shared_ptr<const Plan> current_plan() {
    struct Cached {
      std::uint64_t serial = 0;
      std::uint64_t version = 0;
      std::shared_ptr<const Plan> plan;
    };
    thread_local Cached cached;
    auto v = version.load(std::memory_order_acquire);
    if (cached.serial != serial || cached.version != v) {
      sync::Lock lock(mutex);
      cached.plan = plan;
      // Read again under the lock: apply_config changes plan and version while holding it, so the
      // cached pair belongs together.
      cached.version = version.load(std::memory_order_relaxed);
      cached.serial = serial;
    }
    return cached.plan;
  }
};

LogCollector::LogCollector(LogCollectorConfig config) : shared_(std::make_shared<Shared>()) {
  shared_->plan = make_plan(std::move(config));
}

bool LogCollector::prepare(LogEntry& entry) {
  auto plan = shared_->current_plan();
  bool keep = true;
  if (plan->samples) {
    std::string key(log_domain_name(entry.domain));
    key += ':';
    key += entry.component ? *entry.component : std::string("unknown");
    sync::Lock lock(shared_->mutex);
    // Counting starts at 1, so an interval of 4 keeps the 4th, 8th and 12th entry of a key. The
    // counters carry on across a change of settings.
    auto n = ++shared_->counters[key];
    keep = plan->keep_interval != 0 && n % plan->keep_interval == 0;
  }
  if (plan->config.auto_masking) mask_entry(plan->masks, entry);
  return keep;
}

LogCollectorConfig LogCollector::config() const {
  sync::Lock lock(shared_->mutex);
  return shared_->plan->config;
}

void LogCollector::apply_config(LogCollectorConfig config) {
  auto plan = make_plan(std::move(config));
  sync::Lock lock(shared_->mutex);
  shared_->plan = std::move(plan);
  shared_->version.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

struct CollectorSlot {
  sync::Mutex mutex;
  std::optional<LogCollector> collector HALVO_GUARDED_BY(mutex);
};

CollectorSlot& collector_slot() {
  static CollectorSlot* s = new CollectorSlot;
  return *s;
}

}  // namespace

std::optional<LogCollector> clone_log_collector_handle() {
  sync::Lock lock(collector_slot().mutex);
  return collector_slot().collector;
}

void install_log_collector(std::optional<LogCollector> collector) {
  // Declared before the lock so that it is destroyed after the unlock; the last handle to a
  // collector then frees its state outside the slot's mutex.
  std::optional<LogCollector> old;
  sync::Lock lock(collector_slot().mutex);
  old = std::exchange(collector_slot().collector, std::move(collector));
  slot_generation().fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace halvo::log
