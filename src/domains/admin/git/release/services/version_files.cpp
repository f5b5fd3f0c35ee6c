/*
 * Brings a new version into the files that hold one. update_version_files maps each entry's type
 * to a fixed path, and rewrite resolves that path, builds the whole new text in memory and then
 * replaces the file. The two text functions touch no disk: they take the old content and give the
 * new. A manifest that cannot be changed becomes a reason in the answer, while unreadable files,
 * broken JSON and failed writes end the update.
 */
#include "domains/admin/git/release/services/version_files.h"

#include <filesystem>

#include "domains/admin/git/release/services/version_service.h"
#include "platform/files/atomic_file.h"
#include "platform/paths/write_through.h"
#include "support/result.h"
#include "support/toml/toml_edit.h"

HALVO_JSON_RECORD_INSTANCE(halvo::release::UpdatedVersionFile);

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

// The paths are relative to the back-end folder the process runs in. Null means there is no file
// to touch, as for Custom.
const char* target_of(VersionFileType type) {
  switch (type) {
    case VersionFileType::PackageJson:
      return "../package.json";
    case VersionFileType::CargoToml:
      return "Cargo.toml";
    case VersionFileType::VersionTxt:
      return "../version.txt";
    case VersionFileType::Custom:
      break;
  }
  return nullptr;
}

// What became of one target: rewritten, or left as it was and why.
struct Rewrite {
  bool updated = false;
  std::optional<std::string> reason;
};

// The file a target names: a symbolic link is written through to the file it
// leads to, which must lie inside the project (the folder above the back end).
Result<fs::path> file_behind(const std::string& target) {
  const fs::path roots[] = {fs::path("..")};
  return paths::resolve_write_through(target, roots);
}

Result<Rewrite> rewrite(VersionFileType type, const std::string& name, const std::string& version) {
  HALVO_ASSIGN_OR_RETURN(auto file, file_behind(name));
  // Reading and writing both use the resolved path, so a symbolic link stays a link and its target
  // gets the new text.
  const std::string target = file.string();
  std::string content;
  if (type == VersionFileType::VersionTxt) {
    content = version;
  } else {
    HALVO_ASSIGN_OR_RETURN(auto old, read_text_file(target));
    if (type == VersionFileType::PackageJson) {
      HALVO_ASSIGN_OR_RETURN(auto updated, package_json_with_version(old, version));
      content = std::move(updated);
    } else {
      auto updated = cargo_toml_with_version(old, version);
      // Returns before the write, so the manifest keeps its bytes.
      if (!updated) return Rewrite{false, std::move(updated.error()).text()};
      content = std::move(*updated);
    }
  }
  HALVO_TRY(files::write_file_atomic(target, content));
  return Rewrite{true, std::nullopt};
}

}  // namespace

Result<std::string> package_json_with_version(const std::string& content, const std::string& version) {
  HALVO_ASSIGN_OR_RETURN(auto doc, json::parse(content));
  if (doc.is_object()) doc["version"] = version;
  return json::indent(json::write(doc));
}

Result<std::string> cargo_toml_with_version(const std::string& content, const std::string& version) {
  auto doc = toml::Document::parse(content);
  if (!doc) return fail(doc.error().context("Cargo.toml is not valid TOML: "));
  using toml::ValueKind;
  // version.workspace = true parses as a table under version, so an inherited version shows up as
  // a table, not a string.
  const ValueKind own = doc->kind({"package", "version"});
  if (own == ValueKind::string) return doc->with_string({"package", "version"}, version);
  const bool inherited = own == ValueKind::table && doc->kind({"package", "version", "workspace"}) != ValueKind::absent;
  const bool has_package = doc->kind({"package"}) != ValueKind::absent;
  // Without the last test, a [package] that lacks a version would have the workspace's changed in
  // its place. A workspace root with no [package] passes it.
  if (doc->kind({"workspace", "package", "version"}) == ValueKind::string && (inherited || !has_package))
    return doc->with_string({"workspace", "package", "version"}, version);
  if (inherited)
    return fail("Cargo.toml takes its version from the workspace (version.workspace = true), whose manifest is "
                "another file");
  // Reached for version = 1, say, or a table without a workspace key.
  if (own != ValueKind::absent) return fail("The version of [package] in Cargo.toml is not a text");
  return fail("Cargo.toml has no version in [package] or [workspace.package] to change");
}

Result<std::vector<UpdatedVersionFile>> update_version_files(const std::string& version,
                                                             const std::vector<VersionFile>& files) {
  std::vector<UpdatedVersionFile> answer;
  for (const auto& entry : files) {
    UpdatedVersionFile out{entry.path, entry.current_version, version, entry.file_type, false, std::nullopt};
    const char* target = target_of(entry.file_type);
    std::error_code ec;
    // The null test must come first, as a path cannot be built from a null pointer. A missing file
    // is not created: its entry keeps is_updated false and has no reason.
    if (target && fs::exists(target, ec)) {
      HALVO_ASSIGN_OR_RETURN(auto rewritten, rewrite(entry.file_type, target, version));
      out.is_updated = rewritten.updated;
      out.reason = std::move(rewritten.reason);
    }
    answer.push_back(std::move(out));
  }
  return answer;
}

}  // namespace halvo::release
