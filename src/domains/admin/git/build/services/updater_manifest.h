#pragma once
// The updater's release manifest: version, notes, publication time and, for
// one platform ("windows-x86_64", "macos-x86_64" or "linux-x86_64"), the
// installer's signature and download address. Written with two blanks of
// indent through a temporary file.
#include <string>

#include "domains/admin/git/build/models/build_records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::build {

// The signature file must exist: a manifest without a signature is refused
// by the updater. The output path must lie in a folder the build tools may
// write (file_ops.h, with the Outside's settings); the publication time is
// the Outside's clock's.
Status build_updater_manifest(const std::string& version, const std::string& bundle_dir,
                              const std::string& updater_url, const std::string& platform,
                              const std::string& output_path, const Outside& outside);

// The manifest of a configuration, as "updater.json" in its dist_dir.
Status updater_manifest_path(const BuildConfig& config, const Outside& outside);

}  // namespace halvo::build
