#pragma once
// The bundler's output, or a build of the developed application in the
// current directory when there is none: the web front end with the first
// package manager that works, then "cargo vessa build". Every child has a
// time limit; only the bundler gets the armed signing values.
#include <chrono>

#include "domains/admin/git/build/models/build_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::build {

inline constexpr std::chrono::minutes kFrontEndBuildLimit{20};
inline constexpr std::chrono::minutes kBundlerLimit{60};

// Succeeds when bundle_dir holds nsis, msi, deb, dmg or app; otherwise builds
// when auto_build allows it, else fails naming bundle_dir.
Status find_build_artifacts(const BuildConfig& config, const Outside& outside);

// The children start through the Outside's runner, the search path is its
// PATH setting.
Status run_app_build(const Outside& outside);

}  // namespace halvo::build
