#pragma once
// A tag manager is built from the options of one tag command and dropped when
// the command answers: its settings, its git component and its backup
// component, each with its own copy of the settings.
#include <string>

#include "domains/admin/git/tags/core/backup_manager.h"
#include "domains/admin/git/tags/core/git_operations.h"
#include "domains/admin/git/tags/models/manager_config.h"
#include "domains/admin/git/tags/models/operation_result.h"

namespace halvo {
struct Outside;
}

namespace halvo::tags {

class GitOperations {
 public:
  explicit GitOperations(TagManagerConfig config) : config_(std::move(config)) {}
  const TagManagerConfig& config() const { return config_; }
  TagResult<std::vector<TagInfo>> list_tags() const { return list_git_tags(config_); }
  TagOperationResult delete_tag(const std::string& name) const { return delete_tag_everywhere(config_, name); }
  std::vector<TagOperationResult> delete_tags(const std::vector<std::string>& names) const {
    return delete_tags_everywhere(config_, names);
  }
  bool is_repository() const { return check_tag_repository(config_); }

 private:
  TagManagerConfig config_;
};

struct TagManager {
  TagManagerConfig config;
  GitOperations git;
  BackupManager backup;
};

TagManager build_tag_manager_config(std::optional<std::string> repository_path, bool dry_run,
                                    bool skip_confirmation, const std::string& log_level,
                                    std::optional<std::vector<std::string>> remotes,
                                    std::optional<std::string> backup_path, bool auto_backup,
                                    const Outside& outside);

struct TagOperation {
  enum class Kind { DeleteAll, DeleteOne, Preview, Backup };
  Kind kind;
  std::string tag_name;  // DeleteOne

  static TagOperation delete_all() { return {Kind::DeleteAll, {}}; }
  static TagOperation delete_one(std::string name) { return {Kind::DeleteOne, std::move(name)}; }
  static TagOperation preview() { return {Kind::Preview, {}}; }
  static TagOperation backup() { return {Kind::Backup, {}}; }
};

// RepositoryNotFound ("current directory" when no path is configured) unless
// the configured directory is inside a repository; git is asked in a dry run too.
TagResult<void> ensure_tag_repository(const TagManager& manager);

// The names an operation would hand to git (the tag to delete, the configured
// remotes of a deletion, dry or real), checked before anything runs: refused ones are
// an InvalidConfiguration error ("Invalid tag name: NAME", "Invalid remote name: NAME").
TagResult<void> check_operation_names(const TagManager& manager, const TagOperation& operation);

// Runs one operation. Deleting all tags with auto_backup set writes the
// backup of the listed tags first and deletes nothing when it fails. Names
// that would reach git as options or invalid references (the tag to delete,
// the configured remotes) are refused before anything runs.
TagResult<TagOperationSummary> execute_tag_operation(const TagManager& manager, const TagOperation& operation);

}  // namespace halvo::tags
