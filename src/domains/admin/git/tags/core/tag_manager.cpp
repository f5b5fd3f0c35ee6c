/*
 * Turns the options of one tag command into a manager and runs a tag operation through it. Names
 * bound for git are checked first; the operation then lists, backs up or deletes through the
 * manager's components, which hold settings copied at construction, so a later change to the
 * manager's own config does not reach its git component. A failed check, listing or backup is
 * returned as an error, while a failed deletion is counted in the summary. Whether the directory
 * is a repository is a separate question that execute_tag_operation does not ask.
 */
#include "domains/admin/git/tags/core/tag_manager.h"

#include <chrono>

#include "domains/admin/git/shared/ref_names.h"
#include "platform/outside/outside.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::tags {

TagManager build_tag_manager_config(std::optional<std::string> repository_path, bool dry_run,
                                    bool skip_confirmation, const std::string& log_level,
                                    std::optional<std::vector<std::string>> remotes,
                                    std::optional<std::string> backup_path, bool auto_backup,
                                    const Outside& outside) {
  // The defaults supply the runner, settings and clock as plain pointers, so what they point to
  // must outlive the returned manager.
  TagManagerConfig c = default_tag_manager_config(outside);
  c.repository_path = std::move(repository_path);
  c.dry_run = dry_run;
  c.skip_confirmation = skip_confirmation;
  c.log_level = tag_log_level_from(log_level);
  // An absent list keeps the default "origin"; a list that is present but empty replaces it and
  // leaves no remotes.
  if (remotes) c.remotes = std::move(*remotes);
  c.backup_path = std::move(backup_path);
  c.auto_backup = auto_backup;
  // Both components are built from c here, so every field has to be set before this line.
  return TagManager{c, GitOperations(c), BackupManager(c)};
}

TagResult<void> ensure_tag_repository(const TagManager& manager) {
  // Asked of git even in a dry run: a dry run refuses what the real run refuses.
  TagManagerConfig asked = manager.config;
  // The flag is cleared on a copy because manager.git would ask with its own stored dry_run value.
  asked.dry_run = false;
  if (check_tag_repository(asked)) return {};
  return std::unexpected(tag_error::repository_not_found(manager.config.repository_path.value_or("current directory")));
}

namespace {

TagResult<void> check_remotes(const TagManagerConfig& config) {
  // Stops at the first refused name; an empty list passes.
  for (const auto& remote : config.remotes)
    if (auto ok = git::check_ref_name(remote, "remote"); !ok)
      return std::unexpected(tag_error::invalid_configuration(ok.error().text()));
  return {};
}

// The tags' backup written; its record is not needed here.
TagResult<void> back_up(const TagManager& manager, const std::vector<TagInfo>& tags) {
  HALVO_TRY(manager.backup.create_backup(tags));
  return {};
}

// The steps of an operation over every tag: list them, start the summary,
// run `work` on both, and time the whole.
template <class Work>
TagResult<TagOperationSummary> over_all_tags(const TagManager& manager, std::string operation, Work&& work) {
  // The span comes from the monotonic clock, which wall-clock adjustments do not disturb, and it
  // includes the listing. The summary's timestamp is a wall-clock reading taken after the listing.
  auto start = manager.config.clock->monotonic();
  HALVO_ASSIGN_OR_RETURN(auto listed, manager.git.list_tags());
  auto summary = TagOperationSummary::start(std::move(operation), listed.size(), manager.config.clock->now());
  // An error from `work` drops the summary, so the caller gets only the error.
  HALVO_TRY(work(listed, summary));
  summary.duration = manager.config.clock->monotonic() - start;
  return summary;
}

}  // namespace

TagResult<void> check_operation_names(const TagManager& manager, const TagOperation& operation) {
  using Kind = TagOperation::Kind;
  // Preview and Backup take no name from the operation and contact no configured remote here, so
  // they pass unchecked.
  if (operation.kind == Kind::DeleteOne)
    if (auto ok = git::check_tag_name(operation.tag_name); !ok)
      return std::unexpected(tag_error::invalid_configuration(ok.error().text()));
  if (operation.kind == Kind::DeleteOne || operation.kind == Kind::DeleteAll) return check_remotes(manager.config);
  return {};
}

TagResult<TagOperationSummary> execute_tag_operation(const TagManager& manager, const TagOperation& operation) {
  using Kind = TagOperation::Kind;
  HALVO_TRY(check_operation_names(manager, operation));
  switch (operation.kind) {
    case Kind::DeleteAll:
      return over_all_tags(manager, "delete_all", [&](const std::vector<TagInfo>& tags, TagOperationSummary& summary) {
        // Nothing is deleted unless its backup is safely on disk; a dry run
        // deletes nothing and so writes nothing either.
        if (manager.config.auto_backup && !manager.config.dry_run)
          if (auto saved = back_up(manager, tags); !saved) return saved;
        std::vector<std::string> names;
        names.reserve(tags.size());
        for (const auto& tag : tags) names.push_back(tag.name);
        // One failed tag does not turn the operation into an error: each result is added and
        // counted as it stands.
        for (auto& result : manager.git.delete_tags(names)) summary.add(std::move(result));
        return TagResult<void>();
      });
    case Kind::DeleteOne: {
      auto result = manager.git.delete_tag(operation.tag_name);
      // No listing is made, so the total is fixed at 1 and the duration keeps its zero default.
      auto summary = TagOperationSummary::start("delete_one", 1, manager.config.clock->now());
      summary.add(std::move(result));
      return summary;
    }
    case Kind::Preview: {
      HALVO_ASSIGN_OR_RETURN(auto tags, manager.git.list_tags());
      // Only the total is filled in; both counters stay zero and the results stay empty.
      return TagOperationSummary::start("preview", tags.size(), manager.config.clock->now());
    }
    case Kind::Backup:
      return over_all_tags(manager, "backup", [&](const std::vector<TagInfo>& tags, TagOperationSummary&) {
        // A dry run has still listed the tags, so its total tells how many a real backup would
        // cover.
        return manager.config.dry_run ? TagResult<void>() : back_up(manager, tags);
      });
  }
  // Reached only when kind holds a value outside the four enumerators, since each case returns.
  return std::unexpected(tag_error::invalid_configuration("unknown operation"));
}

}  // namespace halvo::tags
