#pragma once
// Changes to the project's dependencies: one package installed or removed,
// and the update run over chosen packages with its progress events. Every
// change runs in the folder of the manifest it concerns.
#include <filesystem>
#include <optional>
#include <string>

#include "domains/admin/dependencies_update/models/records.h"
#include "support/result.h"

namespace halvo {
struct Outside;
}

namespace halvo::dependencies_update {

Result<UpdateResult> install_package(const Outside& outside, const std::string& name, const std::optional<std::string>& version,
                                     const PackageManager& manager, PackageCategory category);
Result<UpdateResult> delete_package(const Outside& outside, const std::string& name, const PackageManager& manager,
                                    PackageCategory category);

// Checks the request and the manager, then runs the update; events go to the
// window when `emit_events`.
Result<UpdateResult> update_dependencies(const Outside& outside, const UpdateRequest& request,
                                         bool emit_events = true);
Result<UpdateResult> run_dependency_update(const Outside& outside, const UpdateRequest& request, bool emit_events);

// `pnpm install` in the folder: pnpm on PATH, then a pnpm npx already has,
// then pnpm's own install places; "Could not find or execute pnpm install".
Status run_pnpm_install(const Outside& outside, const std::filesystem::path& folder);

}  // namespace halvo::dependencies_update
