#pragma once
// Editing a TOML document (a Cargo.toml) in place: one string value is
// replaced and every other byte stays as it was, comments, blank lines, key
// order and the quoting of other entries included. Keys are found the way a
// TOML reader finds them, whether they are written under a [table] header,
// as dotted keys or inside an inline table; a key whose name merely ends in
// the one looked for (`rust-version` for `version`) is another key.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace halvo::toml {

using KeyPath = std::initializer_list<std::string_view>;

enum class ValueKind { absent, string, table, other };

class Document {
 public:
  // Fails with the TOML reader's description of the first fault and where it stands.
  static Result<Document> parse(std::string text);

  const std::string& text() const;

  // What stands at `keys`; absent when a key on the way is missing or names no table.
  ValueKind kind(KeyPath keys) const;
  // The string at `keys`, if a string stands there.
  std::optional<std::string> string_at(KeyPath keys) const;

  // The document's text with the string at `keys` replaced by `value`,
  // written as a basic string. Fails when no string stands there, and when
  // the edited text would not read back with `value` at `keys`.
  Result<std::string> with_string(KeyPath keys, std::string_view value) const;

  struct Parsed;

 private:
  explicit Document(std::shared_ptr<const Parsed> parsed);
  std::shared_ptr<const Parsed> parsed_;
};

// `value` as a TOML basic string: quotes, backslashes and control characters
// escaped, everything else as it is.
std::string quote(std::string_view value);

}  // namespace halvo::toml
