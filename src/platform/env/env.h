#pragma once
// The process environment as the application sees it: an in-process overlay
// over the real environment. Values the start-up copies "into the process
// environment" go into the overlay; setenv is never called, so threads that
// read the environment never race with a writer. Every reader of a variable
// goes through get(): the overlay first, then the real environment.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvo::env {

// The overlay's value if one is set (or nothing if the name is hidden), else
// the real environment's value, else nothing.
std::optional<std::string> get(std::string_view name);

// get(name), or `fallback` when the variable is absent.
std::string get_or(std::string_view name, std::string_view fallback);

// get(name) when it is present and not empty.
std::optional<std::string> get_non_empty(std::string_view name);

// Sets a value in the overlay; it shadows the real environment.
void set_overlay(std::string name, std::string value);

// Makes the variable read as absent, even if the real environment has it.
void hide(std::string name);

// Drops the overlay's entry: the real environment shows through again.
void clear_overlay(std::string_view name);

// The merged environment (real entries, overlay applied, hidden ones removed),
// sorted by name: what a child process inherits unless told otherwise.
std::vector<std::pair<std::string, std::string>> snapshot();

// Sets (or hides, with nullopt) a variable for the lifetime of the object and
// puts back the overlay entry that was there before. For tests and scoped use.
class ScopedOverride {
 public:
  ScopedOverride(std::string name, std::optional<std::string> value);
  ~ScopedOverride();
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  std::string name_;
  // Outer optional: whether the overlay had an entry; inner: hidden or value.
  std::optional<std::optional<std::string>> previous_;
};

}  // namespace halvo::env
