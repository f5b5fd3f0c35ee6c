#pragma once
// Writing a new version into the developed project's version files, each
// rewritten through a temporary file: "../package.json" (pretty JSON, members
// in byte order of their names), "../version.txt" (the version alone) and
// "Cargo.toml" (the `version` of [package], or of [workspace.package] where
// the package takes it from there; nothing else in the manifest changes).
// Custom entries are answered without touching any file.
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"

namespace halvo::release {

// An entry of the update's answer: the entry's VersionFile keys, then why a
// file that exists was left as it was (written only when there is a reason).
struct UpdatedVersionFile {
  std::string path;
  std::string current_version;
  std::string new_version;
  VersionFileType file_type = VersionFileType::Custom;
  bool is_updated = false;
  std::optional<std::string> reason;

  bool operator==(const UpdatedVersionFile&) const = default;
};

// One answer entry per input entry, in order; the first failure ends the run
// (files rewritten for earlier entries stay rewritten). A Cargo.toml that
// holds no version this can change answers `is_updated` false with the reason.
Result<std::vector<UpdatedVersionFile>> update_version_files(const std::string& version,
                                                             const std::vector<VersionFile>& files);

// The package.json text with its member `version` set (a document that is no
// object is only laid out again).
Result<std::string> package_json_with_version(const std::string& content, const std::string& version);

// The Cargo.toml text with the package's version set: [package] `version`,
// or [workspace.package] `version` when the package inherits it (or the
// manifest is a workspace root without a package). Fails with the reason
// when the manifest holds no version this file can change.
Result<std::string> cargo_toml_with_version(const std::string& content, const std::string& version);

}  // namespace halvo::release

HALVO_JSON_EXTERN_RECORD_OF(halvo::release, UpdatedVersionFile,
                            HALVO_FIELDS(path, current_version, new_version, file_type, is_updated),
                            field("reason", &C::reason).skip_if_none());
