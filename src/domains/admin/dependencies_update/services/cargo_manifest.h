#pragma once
// Pins the pinned package (`pinned_package_name`) in a Cargo.toml: only the
// version text of its `[dependencies]` entry changes, whether the entry is a
// plain version, an inline table or a table of its own; features, other
// entries, comments and layout stay as they are. Written through a temporary
// file and a rename.
#include <filesystem>
#include <string>

#include "support/result.h"

namespace halvo::env {
class Settings;
}

namespace halvo::dependencies_update {

// The pinned package named by `settings`.
Status write_cargo_dependency(const env::Settings& settings, const std::filesystem::path& manifest);

// The manifest text with that version set; unchanged when the entry is absent.
// Fails on a document that is not TOML and on an entry without a version.
Result<std::string> pin_dependency(const std::string& text, const std::string& name, const std::string& version);

}  // namespace halvo::dependencies_update
