/*
 * Pins one dependency of a Cargo manifest to a fixed version while leaving the rest of the text
 * byte for byte as it was. The TOML parser serves only to find where the version string stands;
 * its line and column are turned into byte offsets, and the new version is spliced into the
 * original text. Comments, spacing and key order therefore survive, which writing out the parsed
 * document would not ensure. The file is written only after the read and the edit have both
 * succeeded.
 */
#include "domains/admin/scripts/dependencies_update/services/cargo_manifest.h"

#include <toml++/toml.h>

#include "domains/admin/scripts/dependencies_update/services/listings.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "support/json/json.h"

namespace halvo::deps {

namespace {

// Byte offset of a 1-based line and column (columns count code points).
std::optional<std::size_t> offset_of(const std::string& text, toml::source_position at) {
  std::size_t i = 0;
  for (toml::source_index line = 1; line < at.line; ++line) {
    i = text.find('\n', i);
    if (i == std::string::npos) return std::nullopt;
    ++i;
  }
  for (toml::source_index col = 1; col < at.column; ++col) {
    if (i >= text.size()) return std::nullopt;
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace

// Returns the edited text, or the text unchanged when there is no dependencies table or no entry
// of that name; a missing dependency is not an error and is not added. It fails on text that does
// not parse and on an entry without a version string.
Result<std::string> pin_dependency(const std::string& text, const std::string& name, const std::string& version) {
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error& e) {
    return fail(std::string(e.description()));
  }
  auto deps = doc["dependencies"].as_table();
  if (!deps) return text;
  auto entry = deps->get(name);
  if (!entry) return text;
  const toml::node* target = entry;
  // An entry has two forms. In name = "1.0" the entry itself is the version; in name = { version =
  // "1.0", features = [...] } only the inner string is replaced and the features stay. A table
  // with just a path or git key fails, since it has no version.
  if (auto table = entry->as_table()) {
    target = table->get("version");
    if (!target || !target->is_string()) return fail("The entry of " + name + " has no version to pin");
  } else if (!entry->is_string()) {
    return fail("The entry of " + name + " has no version to pin");
  }
  // The region covers the quotes as well as the text between them, which is why the replacement
  // brings its own.
  const auto& region = target->source();
  auto begin = offset_of(text, region.begin);
  auto end = offset_of(text, region.end);
  if (!begin || !end || *end <= *begin) return fail("Cannot locate the version of " + name);
  // For serde = "1.0" the region is bytes 8 to 13, the end not included; pinning to 2.0 keeps the
  // first 8 bytes, puts in the quoted "2.0" and appends everything from byte 13 on.
  return text.substr(0, *begin) + json::quote(version) + text.substr(*end);
}

// Applies the edit to the file for the one package and version fixed in the program. When
// pin_dependency has nothing to change, the same text is written back and the result is that of
// the write.
Status write_cargo_dependency(const std::filesystem::path& manifest) {
  auto bytes = files::read_file_bytes(manifest);
  if (!bytes) return fail(files::os_error_text(bytes.error()));
  auto pinned = pin_dependency(*bytes, pinned_package_name(), kPinnedVersion);
  if (!pinned) return fail(std::move(pinned.error()));
  return files::write_file_atomic(manifest, *pinned);
}

}  // namespace halvo::deps
