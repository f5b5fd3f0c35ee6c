#include "domains/admin/scripts/git/release/services/version_files.h"

#include <filesystem>

#include "domains/admin/scripts/git/release/services/version_service.h"
#include "platform/files/atomic_file.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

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

// Rewrites one target; answers whether it was rewritten.
Result<bool> rewrite(VersionFileType type, const std::string& target, const std::string& version) {
  std::string content;
  if (type == VersionFileType::VersionTxt) {
    content = version;
  } else {
    auto old = read_text_file(target);
    if (!old) return fail(old.error());
    if (type == VersionFileType::PackageJson) {
      auto updated = package_json_with_version(*old, version);
      if (!updated) return fail(updated.error());
      content = std::move(*updated);
    } else {
      auto updated = cargo_toml_with_version(*old, version);
      if (!updated) return false;
      content = std::move(*updated);
    }
  }
  if (auto written = files::write_file_atomic(target, content); !written) return fail(written.error());
  return true;
}

}  // namespace

Result<std::string> package_json_with_version(const std::string& content, const std::string& version) {
  auto doc = json::parse(content);
  if (!doc) return fail(doc.error());
  if (doc->is_object()) (*doc)["version"] = version;
  return json::indent(json::write(*doc));
}

std::optional<std::string> cargo_toml_with_version(const std::string& content, const std::string& version) {
  auto span = find_cargo_version(content);
  if (!span) return std::nullopt;
  return content.substr(0, span->first) + version + content.substr(span->second);
}

Result<std::vector<VersionFile>> update_version_files(const std::string& version,
                                                      const std::vector<VersionFile>& files) {
  std::vector<VersionFile> answer;
  for (const auto& entry : files) {
    VersionFile out{entry.path, entry.current_version, version, entry.file_type, false};
    const char* target = target_of(entry.file_type);
    std::error_code ec;
    if (target && fs::exists(target, ec)) {
      auto rewritten = rewrite(entry.file_type, target, version);
      if (!rewritten) return fail(rewritten.error());
      out.is_updated = *rewritten;
    }
    answer.push_back(std::move(out));
  }
  return answer;
}

}  // namespace halvo::release
