/*
 * Resolves a variable in two layers: a process-wide map guarded by one reader/writer lock, then
 * the real environment. Each map entry holds a value or a hidden mark, and either one stops the
 * lookup there. Setting, hiding and scoped overrides replace the whole entry under the writer
 * lock, while lookups and the merged snapshot share the reader lock. The seconds readers build on
 * the non-empty lookup and turn its text into milliseconds.
 */
#include "platform/env/env.h"
#include "platform/env/seconds_setting.h"
#include "support/sync/mutex.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

extern char** environ;

namespace halvo::env {
namespace {

// Name -> value; nullopt marks a hidden variable.
struct Overlay {
  sync::SharedMutex mutex;
  // std::less<> lets find() take a string_view without building a std::string.
  std::map<std::string, std::optional<std::string>, std::less<>> entries HALVO_GUARDED_BY(mutex);
};

Overlay& overlay() {
  static Overlay* o = new Overlay();  // never destroyed: readers may run during exit
  return *o;
}

std::optional<std::string> real_get(std::string_view name) {
  std::string key(name);
  // An entry is split at its first "=", so such names cannot match one.
  if (key.empty() || key.find('=') != std::string::npos) return std::nullopt;
  const char* v = std::getenv(key.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::optional<std::string> get(std::string_view name) {
  {
    auto& o = overlay();
    sync::ReaderLock lock(o.mutex);
    // A hidden entry returns its nullopt here and never reaches real_get.
    if (auto it = o.entries.find(name); it != o.entries.end()) return it->second;
  }
  return real_get(name);
}

std::string get_or(std::string_view name, std::string_view fallback) {
  auto v = get(name);
  return v ? *v : std::string(fallback);
}

std::optional<std::string> get_non_empty(std::string_view name) {
  auto v = get(name);
  if (v && v->empty()) return std::nullopt;
  return v;
}

void set_overlay(std::string name, std::string value) {
  auto& o = overlay();
  sync::WriterLock lock(o.mutex);
  o.entries.insert_or_assign(std::move(name), std::optional<std::string>(std::move(value)));
}

void hide(std::string name) {
  auto& o = overlay();
  sync::WriterLock lock(o.mutex);
  o.entries.insert_or_assign(std::move(name), std::optional<std::string>());
}

void clear_overlay(std::string_view name) {
  auto& o = overlay();
  sync::WriterLock lock(o.mutex);
  if (auto it = o.entries.find(name); it != o.entries.end()) o.entries.erase(it);
}

std::vector<std::pair<std::string, std::string>> snapshot() {
  std::map<std::string, std::string> merged;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    // Skips entries without "=" or with an empty name.
    if (eq == std::string_view::npos || eq == 0) continue;
    // emplace keeps the first of duplicate names; a value may itself contain "=".
    merged.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  {
    auto& o = overlay();
    sync::ReaderLock lock(o.mutex);
    for (const auto& [name, value] : o.entries) {
      if (value) merged.insert_or_assign(name, *value);
      else merged.erase(name);
    }
  }
  return {merged.begin(), merged.end()};
}

ScopedOverride::ScopedOverride(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  auto& o = overlay();
  sync::WriterLock lock(o.mutex);
  // An entry that was hidden makes previous_ engaged with an empty inner optional, so the
  // destructor hides the name again instead of erasing it. Overrides of one name must end in
  // reverse order, or an older value comes back too early.
  if (auto it = o.entries.find(name_); it != o.entries.end()) previous_ = it->second;
  o.entries.insert_or_assign(name_, std::move(value));
}

ScopedOverride::~ScopedOverride() {
  auto& o = overlay();
  sync::WriterLock lock(o.mutex);
  if (previous_) o.entries.insert_or_assign(name_, *previous_);
  else o.entries.erase(name_);
}

std::chrono::milliseconds seconds_setting(std::string_view name, std::chrono::milliseconds fallback) {
  return seconds_value(get_non_empty(name), fallback);
}

std::chrono::milliseconds seconds_value(const std::optional<std::string>& text, std::chrono::milliseconds fallback) {
  if (!text) return fallback;
  double v = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  // The number must fill the whole text: "5s" gives the fallback. Written as !(v > 0), the test
  // also catches NaN.
  if (ec != std::errc() || end != text->data() + text->size() || !(v > 0) || !(v < 1e7)) return fallback;
  // Cuts off part milliseconds: "1.2345" becomes 1234.
  return std::chrono::milliseconds(static_cast<long long>(v * 1000));
}

}  // namespace halvo::env
