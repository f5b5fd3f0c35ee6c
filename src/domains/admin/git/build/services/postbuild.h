#pragma once
// The post-build run of a release: signing values armed for the bundler, the
// platform checked, the configuration and version settled, the bundler's
// output found or built, the updater directory prepared (and emptied when
// asked), the manifest written and the installer with its signature copied
// there. The first failure stops the run and is its one entry of `errors`.
#include <vector>

#include "domains/admin/git/build/models/build_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}
namespace halvo::env {
class Settings;
}

namespace halvo::build {

// The installer and its signature of the configuration's platform and
// version, from bundle_dir into dist_dir; a dry run only plans them.
Result<std::vector<FileCopyResult>> copy_platform_artifacts(const BuildConfig& config, bool dry_run,
                                                            const env::Settings& settings);

// Fails only when the run version cannot be read; every later failure is
// recorded in the result. The settings, the clock and the runner of the
// build's children are the Outside's.
Result<PostBuildResult> run_postbuild(const BuildRequest& request, const Outside& outside);

}  // namespace halvo::build
