/*
 * Declares free functions that take a call's arguments by value and hand back one string inside a
 * Result. Functions that depend on settings, base addresses or a clock get the Outside as their
 * first parameter; the others take nothing but their own arguments.
 */
#pragma once
// The post-build run, the manifest, the configuration, platform and status
// commands of the build screen; each answers in the CommandResponse envelope.
#include <string>

#include "domains/admin/git/build/models/build_records.h"
#include "support/result.h"

namespace halvo {
// Outside and App appear below only as references, so forward declarations are enough; a source
// file that uses their members has to include the full definitions itself.
struct Outside;
}
namespace halvo::shell {
class App;
}

namespace halvo::build {

Result<std::string> execute_postbuild(const Outside& outside, BuildRequest request, shell::App&);
Result<std::string> generate_build_updater_config(const Outside& outside, std::string version, std::string bundle_dir,
                                                  std::string updater_url, std::string platform,
                                                  std::string output_path);
Result<std::string> get_build_service_status(const Outside& outside, std::string stage, std::string message,
                                             float progress);
Result<std::string> get_default_build_service_config(const Outside& outside);
Result<std::string> read_build_version_from_vessa();
Result<std::string> validate_build_service_config(BuildConfig config);
Result<std::string> validate_build_platform(const Outside& outside);
Result<std::string> get_build_platform_info(const Outside& outside);
Result<std::string> get_supported_build_platforms();

}  // namespace halvo::build
