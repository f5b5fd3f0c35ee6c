/*
 * Reads a Cargo.toml, replaces one dependency's version in its text and writes the result back. A
 * failed read or edit returns before the write, so the file keeps its old content.
 */
#include "domains/admin/dependencies_update/services/cargo_manifest.h"

#include "domains/admin/dependencies_update/services/listings.h"
#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/toml/toml_edit.h"

namespace halvo::dependencies_update {

Result<std::string> pin_dependency(const std::string& text, const std::string& name, const std::string& version) {
  HALVO_ASSIGN_OR_RETURN(auto doc, toml::Document::parse(text));
  // `sqlx = "0.7.4"` is a string and is replaced directly; `sqlx = { version = "0.7.4" }` is a
  // table, so the path goes one key deeper.
  switch (doc.kind({"dependencies", name})) {
    case toml::ValueKind::absent:
      return text;
    case toml::ValueKind::string:
      return doc.with_string({"dependencies", name}, version);
    case toml::ValueKind::table:
      // A table without a string version, such as a git or path dependency, gets none added and
      // ends in the failure below.
      if (doc.kind({"dependencies", name, "version"}) == toml::ValueKind::string)
        return doc.with_string({"dependencies", name, "version"}, version);
      break;
    case toml::ValueKind::other:
      break;
  }
  return fail("The entry of " + text::quoted_start(name) + " has no version to pin");
}

Status write_cargo_dependency(const env::Settings& settings, const std::filesystem::path& manifest) {
  HALVO_ASSIGN_OR_RETURN(auto bytes, files::read_file_bytes(manifest));
  HALVO_ASSIGN_OR_RETURN(auto pinned, pin_dependency(bytes, pinned_package_name(settings), kPinnedVersion));
  return files::write_file_atomic(manifest, pinned);
}

}  // namespace halvo::dependencies_update
