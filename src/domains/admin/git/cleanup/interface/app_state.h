#pragma once
// The clean-up tool's shared state: five slots, each empty or holding one
// value, behind one lock. The setup hook registers the one instance; every
// clean-up command receives it. Holders copy values out (or replace a slot's
// whole value) and release the lock before any git call or file access.
#include <optional>

#include "domains/admin/git/cleanup/config/cleanup_config.h"
#include "domains/admin/git/cleanup/config/project_type.h"
#include "domains/admin/git/cleanup/interface/records.h"
#include "support/sync/mutex.h"

namespace halvo::cleanup {

struct CleanupSlots {
  std::optional<CleanupGitInfo> git_info;
  std::optional<CleanupAnalysis> last_analysis;
  std::optional<CleanupConfig> config;
  std::optional<WorkingDirectoryStatus> working_directory_status;
  std::optional<ProjectType> project_type;  // nothing fills it
};

class GitCleanupState {
 public:
  // Runs f on the slots under the lock and returns what it returns.
  template <class F>
  auto with(F&& f) {
    sync::Lock lock(mutex_);
    return f(slots_);
  }

 private:
  sync::Mutex mutex_;
  CleanupSlots slots_ HALVO_GUARDED_BY(mutex_);
};

}  // namespace halvo::cleanup
