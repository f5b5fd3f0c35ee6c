#pragma once
// The tag backup: every listed tag with metadata and statistics, written as
// pretty-printed JSON through a temporary file in the target folder, then
// read back for its size and SHA-256 checksum.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/json/value.h"
#include "support/result.h"

#include "domains/admin/git/tags/models/manager_config.h"
#include "domains/admin/git/tags/models/tag_info.h"

namespace halvo::tags {

inline constexpr std::string_view kBackupTool = "halvo-git-tag-manager";

struct BackupInfo {
  std::string path;
  std::uint64_t tag_count = 0;
  std::uint64_t size = 0;
  std::string checksum;
};

// backup_path when set, else "git-tags-backup-<unix seconds>.json" in the
// repository folder, or the current directory when none is configured ("."
// when it cannot be read).
std::filesystem::path tag_backup_file_name(const TagManagerConfig& config);

// Where a backup may be written: inside the repository's working tree but not
// in its .git folder, or in Documents or the app data folder. A relative path
// is taken from the current directory; a link at the path is replaced.
Result<std::filesystem::path> resolve_backup_path(const TagManagerConfig& config, const std::filesystem::path& raw);

// The document: backup_metadata, statistics, tags; keys in byte order everywhere.
json::Value tag_backup_document(const TagManagerConfig& config, const std::vector<TagInfo>& tags,
                                const std::string& repository_url);

// Writes the document pretty-printed, atomically (temporary file + rename).
TagResult<void> write_tag_backup_file(const std::filesystem::path& path, const json::Value& document);

// 64 lower-case hexadecimal digits of the file's SHA-256.
TagResult<std::string> tag_backup_checksum(const std::filesystem::path& path);

// The URL of origin in the repository's own folder, without any user name or
// password it may carry; "unknown" when there is none.
std::string backup_repository_url(const TagManagerConfig& config);

// https://user:token@host/x -> https://host/x; other forms unchanged.
std::string strip_url_credentials(std::string_view url);

class BackupManager {
 public:
  explicit BackupManager(TagManagerConfig config) : config_(std::move(config)) {}
  TagResult<BackupInfo> create_backup(const std::vector<TagInfo>& tags) const;

 private:
  TagManagerConfig config_;
};

}  // namespace halvo::tags
