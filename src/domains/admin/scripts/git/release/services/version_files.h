#pragma once
// Writing a new version into the developed project's version files, each
// rewritten through a temporary file: "../package.json" (pretty JSON, members
// in byte order of their names), "../version.txt" (the version alone) and
// "Cargo.toml" (the version assignment the reader finds). Custom entries are
// answered without touching any file.
#include <string>
#include <vector>

#include "domains/admin/scripts/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo::release {

// One answer entry per input entry, in order; the first failure ends the run
// (files rewritten for earlier entries stay rewritten).
Result<std::vector<VersionFile>> update_version_files(const std::string& version,
                                                      const std::vector<VersionFile>& files);

// The package.json text with its member `version` set (a document that is no
// object is only laid out again).
Result<std::string> package_json_with_version(const std::string& content, const std::string& version);

// The Cargo.toml text with the version that read_cargo_toml_version finds
// replaced; none when the manifest holds no version assignment.
std::optional<std::string> cargo_toml_with_version(const std::string& content, const std::string& version);

}  // namespace halvo::release
