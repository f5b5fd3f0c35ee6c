/*
 * Installs, removes and updates a project's packages by running cargo, npm, pnpm or yarn in the
 * folder of the manifest, and turns each outcome into an UpdateResult. A single install or removal
 * checks its input, then the manager, and ends in run_single. A batch enters through
 * update_dependencies, which refuses bad requests before run_dependency_update sends the first
 * event and picks the Rust or the Node path. Both paths read the declared dependencies into an
 * index, fill one UpdateResult as they go and close it with finish. run_dependency_update makes
 * none of those checks itself, so a direct caller must have made them.
 */
#include "domains/admin/dependencies_update/services/package_changes.h"

#include <vector>

#include "domains/admin/dependencies_update/models/progress_event.h"
#include "domains/admin/dependencies_update/services/cargo_manifest.h"
#include "domains/admin/dependencies_update/services/listings.h"
#include "domains/admin/dependencies_update/services/name_checks.h"
#include "domains/admin/dependencies_update/services/package_managers.h"
#include "domains/admin/dependencies_update/services/project.h"
#include "platform/outside/outside.h"
#include "platform/process/tool_output.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::dependencies_update {

namespace fs = std::filesystem;

namespace {

// One command to run, with the arguments kept as separate strings, so no quoting or joining is
// needed before it reaches run_tool.
struct Argv {
  std::string program;
  std::vector<std::string> args;
};

// `failed` carries the outcome of a tool that ran without success; empty means it succeeded. No
// dependency record is read on this path, so a success shows in the flag and the counts only.
UpdateResult single_result(const time::Clock& clock, const std::string& name, const std::optional<process::Outcome>& failed) {
  UpdateResult r;
  r.success = !failed;
  if (failed) {
    r.failed_packages.push_back(name);
    r.errors.push_back(process::failure_reason(*failed));
  }
  r.summary.total_packages = 1;
  r.summary.updated_packages = failed ? 0 : 1;
  r.summary.failed_packages = failed ? 1 : 0;
  r.summary.update_time = unix_now(clock);
  return r;
}

// The folder of the manifest a manager works on.
Result<fs::path> project_folder(const PackageManager& manager) {
  const auto kind = manager.is_rust() ? Manifest::cargo_toml : Manifest::package_json;
  auto manifest = find_manifest(kind);
  if (!manifest) return fail(manifest_missing_text(kind));
  return folder_of(*manifest);
}

// Two kinds of failure leave here differently: a missing manifest or a tool that never started is
// returned as an error, while a tool that ran and failed is an ordinary result with `success`
// false and its reason in `errors`.
Result<UpdateResult> run_single(const Outside& outside, const std::string& name, const Argv& argv, const PackageManager& manager) {
  HALVO_ASSIGN_OR_RETURN(auto folder, project_folder(manager));
  HALVO_ASSIGN_OR_RETURN(auto run, run_tool(outside, argv.program, argv.args, folder, change_limit(outside.setting())));
  return single_result(outside.time(), name, run.success() ? std::nullopt : std::optional(run));
}

// The check starts a child process for the probe, so callers do their plain text checks first.
Status checked_manager(const Outside& outside, const PackageManager& manager) {
  if (!check_manager_available(outside, manager)) return fail("Package manager not available");
  return {};
}

// The flag that files a package under its category; nullptr means that no flag is added. Plain
// yarn `add` already saves to the normal dependencies, so it gets none there, and a workspace
// entry is treated like a normal dependency.
const char* node_flag(NodeJsManager m, PackageCategory c) {
  const bool yarn = m == NodeJsManager::Yarn;
  switch (c) {
    case PackageCategory::DevDependencies: return yarn ? "--dev" : "--save-dev";
    case PackageCategory::PeerDependencies: return yarn ? "--peer" : "--save-peer";
    case PackageCategory::OptionalDependencies: return yarn ? "--optional" : "--save-optional";
    case PackageCategory::Dependencies:
    case PackageCategory::Workspace: return yarn ? nullptr : "--save";
  }
  return nullptr;
}

// The manager's own command that adds or moves packages: the tries, in order.
std::vector<Argv> add_commands(NodeJsManager m, const std::vector<std::string>& packages) {
  // Puts the packages after the fixed words: npm with {"a@latest"} becomes `npm install a@latest`.
  auto with = [&](std::string program, std::vector<std::string> args) {
    args.insert(args.end(), packages.begin(), packages.end());
    return Argv{std::move(program), std::move(args)};
  };
  switch (m) {
    // The second try is for a pnpm that is not on PATH. `--no` keeps npx from downloading one, and
    // `--` ends npx's own options so that the rest goes to pnpm.
    case NodeJsManager::Pnpm: return {with("pnpm", {"add"}), with("npx", {"--no", "--", "pnpm", "add"})};
    case NodeJsManager::Npm: return {with("npm", {"install"})};
    case NodeJsManager::Yarn: return {with("yarn", {"add"})};
  }
  return {};
}

// Stops at the first success. A program that could not start and one that ran and failed count
// alike and their reasons are dropped, so callers supply their own error text. Each try gets the
// full change limit, so two tries may take twice that time.
bool any_succeeds(const Outside& outside, const std::vector<Argv>& tries, const fs::path& folder) {
  for (const auto& t : tries) {
    auto run = run_tool(outside, t.program, t.args, folder, change_limit(outside.setting()));
    if (run && run->success()) return true;
  }
  return false;
}

// Sends the run's events when it was asked to; their stamps and the run's own
// come from its clock.
class Progress {
 public:
  Progress(const time::Clock& clock, bool on) : clock_(clock), on_(on) {}
  const time::Clock& clock() const { return clock_; }
  void send(const UpdateProgressEvent& e) const {
    if (on_) emit_progress(e);
  }

 private:
  // Held by reference: the clock must outlive this object. It is also used when events are off,
  // because finish stamps the result with it.
  const time::Clock& clock_;
  bool on_;
};

using Index = std::unordered_map<std::string, DependencyInfo>;

// The record of a requested name the run works on; a name that is not declared
// fails, one that is up to date is skipped with a notice.
const DependencyInfo* outdated_record(const Index& index, const std::string& name, UpdateResult& r) {
  // The pointer returned at the end points into `index`, so the map must stay alive and unchanged
  // while it is used. A nullptr means `r` already holds the note for this name and the caller just
  // moves on.
  auto it = index.find(name);
  if (it == index.end()) {
    r.failed_packages.push_back(name);
    r.errors.push_back("Package " + text::quoted_start(name) + " not found");
    return nullptr;
  }
  // This is a warning and not a failure, so a run with nothing but skipped names still ends as a
  // success.
  if (!it->second.is_outdated) {
    r.warnings.push_back("Package " + name + " is not outdated, skipped");
    return nullptr;
  }
  return &it->second;
}

// Must run after the lists are filled, as success and counts are taken from them. Skipped names
// are in neither count: of three requested with one updated, one failed and one skipped, the
// summary says total 3, updated 1, failed 1.
UpdateResult finish(UpdateResult r, std::uint64_t total, const Progress& progress) {
  r.success = r.failed_packages.empty();
  r.summary.total_packages = total;
  r.summary.updated_packages = r.updated_packages.size();
  r.summary.failed_packages = r.failed_packages.size();
  r.summary.update_time = unix_now(progress.clock());
  progress.send(UpdateProgressEvent::completed(progress.clock(), total, r.summary.updated_packages, r.summary.failed_packages));
  return r;
}

// Works through the names one by one in request order; a failure is noted in `r` and the loop goes
// on with the next name.
Result<UpdateResult> update_rust_packages(const Outside& outside, const UpdateRequest& request,
                                          const Progress& progress) {
  const auto manifest = find_manifest(Manifest::cargo_toml);
  if (!manifest) {
    const auto text = manifest_missing_text(Manifest::cargo_toml);
    // The start of the run has already been announced, so the failure goes out as an event as well
    // as being returned.
    progress.send(UpdateProgressEvent::failed(progress.clock(), text));
    return fail(text);
  }
  HALVO_ASSIGN_OR_RETURN(auto listing, read_cargo_dependencies(outside));
  const auto index = index_dependencies_by_name(std::move(listing));
  const auto folder = folder_of(*manifest);
  const auto total = request.packages.size();
  const auto pinned = pinned_package_name(outside.setting());
  UpdateResult r;
  for (std::size_t i = 0; i < total; ++i) {
    const auto& name = request.packages[i];
    // Sent before the name is looked up, so the position also moves on for unknown and skipped
    // names; `i + 1` makes the first one 1 of `total`.
    progress.send(UpdateProgressEvent::in_progress(progress.clock(), i + 1, total, name));
    const auto* record = outdated_record(index, name, r);
    if (!record) continue;
    std::optional<std::string> error;
    // This one name is changed by writing the manifest instead of running cargo for it; Cargo.lock
    // follows with the `cargo update` after the loop.
    if (name == pinned) {
      if (auto w = write_cargo_dependency(outside.setting(), *manifest); !w) error = w.error().text();
    } else {
      // `cargo update -p` moves the package in Cargo.lock within the requirement that Cargo.toml
      // states, and leaves Cargo.toml as it is.
      auto run = run_tool(outside, "cargo", {"update", "-p", name}, folder, change_limit(outside.setting()));
      if (!run) error = "Failed to update " + text::quoted_start(name) + ": " + run.error().text();
      else if (!run->success())
        error = "Failed to update " + text::quoted_start(name) + ": " + process::failure_reason(*run);
    }
    if (error) {
      r.failed_packages.push_back(name);
      r.errors.push_back(name + ": " + *error);
    } else {
      // The record comes from the listing read before the run, so it describes the package as it
      // was then.
      r.updated_packages.push_back(*record);
    }
  }
  // One sync of the whole lock file after all names, and only if something changed. A problem here
  // becomes a warning, since the packages themselves are done, and so it does not touch `success`.
  if (!r.updated_packages.empty()) {
    auto lock = run_tool(outside, "cargo", {"update"}, folder, change_limit(outside.setting()));
    if (!lock) r.warnings.push_back("Cargo.lock sync warning: " + lock.error().text());
    else if (!lock->success()) r.warnings.push_back("Cargo.lock sync warning: " + process::failure_reason(*lock));
  }
  return finish(std::move(r), total, progress);
}

// Tries one command for all declared packages first, and falls back to one command per package
// when that fails.
Result<UpdateResult> update_node_packages(const Outside& outside, const UpdateRequest& request,
                                          const Progress& progress) {
  const auto m = request.package_manager.node;
  HALVO_ASSIGN_OR_RETURN(auto listing, read_package_json_dependencies(outside, m));
  const auto index = index_dependencies_by_name(std::move(listing));
  HALVO_ASSIGN_OR_RETURN(const auto folder, project_folder(request.package_manager));

  // Only declared packages are moved.
  std::vector<std::string> arguments;
  // `@latest` asks for the newest published version, whatever range is declared. With only "a"
  // declared, a request for "a" and "b" gives {"a@latest"}.
  for (const auto& name : request.packages)
    if (index.contains(name)) arguments.push_back(name + "@latest");
  if (arguments.empty()) return fail("No valid packages to update");

  const auto total = request.packages.size();
  UpdateResult r;
  // When the joint command succeeds, each declared name is recorded as updated without looking at
  // `is_outdated`, and no in-progress events are sent.
  if (any_succeeds(outside, add_commands(m, arguments), folder)) {
    for (const auto& name : request.packages)
      if (auto it = index.find(name); it != index.end()) r.updated_packages.push_back(it->second);
  } else {
    // One bad package can make the joint command fail for all, so each name is now tried alone and
    // a failure is tied to the package that caused it. Undeclared and up-to-date names are sorted
    // out here by outdated_record.
    for (std::size_t i = 0; i < total; ++i) {
      const auto& name = request.packages[i];
      progress.send(UpdateProgressEvent::in_progress(progress.clock(), i + 1, total, name));
      const auto* record = outdated_record(index, name, r);
      if (!record) continue;
      if (any_succeeds(outside, add_commands(m, {name + "@latest"}), folder)) {
        r.updated_packages.push_back(*record);
      } else {
        r.failed_packages.push_back(name);
        r.errors.push_back("Failed to update " + text::quoted_start(name));
      }
    }
  }
  // Only pnpm gets this closing install. Its failure is a warning and leaves the packages counted
  // as updated.
  if (!r.updated_packages.empty() && m == NodeJsManager::Pnpm)
    if (auto installed = run_pnpm_install(outside, folder); !installed)
      r.warnings.push_back("pnpm install warning: " + installed.error().text());
  return finish(std::move(r), total, progress);
}

}  // namespace

// The name and version are checked before they become arguments, and before the manager probe,
// which has to start a process.
Result<UpdateResult> install_package(const Outside& outside, const std::string& name, const std::optional<std::string>& version,
                                     const PackageManager& manager, PackageCategory category) {
  HALVO_TRY(check_package_name(name, manager));
  if (version)
    HALVO_TRY(check_version_text(*version));
  HALVO_TRY(checked_manager(outside, manager));
  const auto package = version ? name + "@" + *version : name;
  if (manager.is_rust()) {
    std::vector<std::string> args{"add"};
    // Returned before any command runs, so the manifest is untouched.
    if (category == PackageCategory::PeerDependencies) return fail("Peer dependencies are not supported by cargo");
    if (category == PackageCategory::DevDependencies) args.push_back("--dev");
    if (category == PackageCategory::OptionalDependencies) args.push_back("--optional");
    args.push_back(package);
    return run_single(outside, name, {"cargo", std::move(args)}, manager);
  }
  // npm's word for adding a package is `install`; pnpm and yarn use `add`.
  std::vector<std::string> args{program_of(manager.node) == "npm" ? "install" : "add"};
  if (auto flag = node_flag(manager.node, category)) args.push_back(flag);
  args.push_back(package);
  return run_single(outside, name, {std::string(program_of(manager.node)), std::move(args)}, manager);
}

// The category matters only for cargo, whose `remove` looks in the normal dependencies unless
// `--dev` is given. Optional packages are kept in that same table and need no flag; the Node
// managers find a package by its name alone.
Result<UpdateResult> delete_package(const Outside& outside, const std::string& name, const PackageManager& manager,
                                    PackageCategory category) {
  HALVO_TRY(check_package_name(name, manager));
  HALVO_TRY(checked_manager(outside, manager));
  if (manager.is_rust()) {
    std::vector<std::string> args{"remove"};
    if (category == PackageCategory::DevDependencies) args.push_back("--dev");
    args.push_back(name);
    return run_single(outside, name, {"cargo", std::move(args)}, manager);
  }
  const auto program = std::string(program_of(manager.node));
  return run_single(outside, name, {program, {program == "npm" ? "uninstall" : "remove", name}}, manager);
}

// The started event goes out first, even for a dry run, so a listener sees the total before
// anything else.
Result<UpdateResult> run_dependency_update(const Outside& outside, const UpdateRequest& request, bool emit_events) {
  const Progress progress(outside.time(), emit_events);
  const auto total = request.packages.size();
  progress.send(UpdateProgressEvent::started(outside.time(), total));
  // Nothing is read or run here, and each requested name counts as updated, declared or not: three
  // names give total 3 and updated 3.
  if (request.dry_run) {
    UpdateResult r;
    r.warnings.push_back("Dry run mode - no actual updates performed");
    progress.send(UpdateProgressEvent::completed(outside.time(), total, total, 0));
    r.success = true;
    r.summary.total_packages = total;
    r.summary.updated_packages = total;
    r.summary.update_time = unix_now(outside.time());
    return r;
  }
  return request.package_manager.is_rust() ? update_rust_packages(outside, request, progress)
                                           : update_node_packages(outside, request, progress);
}

// The checks run from cheap to costly, and a refusal at any of them comes before the first event.
// One bad name refuses the whole request. A dry run passes through the same checks, so it needs an
// available manager too.
Result<UpdateResult> update_dependencies(const Outside& outside, const UpdateRequest& request, bool emit_events) {
  if (request.packages.empty()) return fail("Request validation failed: No packages specified for update");
  for (const auto& name : request.packages)
    if (auto ok = check_package_name(name, request.package_manager); !ok)
      return fail(ok.error().context("Request validation failed: "));
  if (!check_manager_available(outside, request.package_manager)) return fail("Package manager not available");
  return run_dependency_update(outside, request, emit_events);
}

Status run_pnpm_install(const Outside& outside, const fs::path& folder) {
  const std::vector<Argv> tries{{"pnpm", {"install"}}, {"npx", {"--no", "--", "pnpm", "install"}}};
  if (any_succeeds(outside, tries, folder)) return {};
  for (const auto& path : pnpm_fixed_locations(outside.setting())) {
    // A program that cannot be started ends the search with its own error; one that runs without
    // success lets the next place have its turn.
    HALVO_ASSIGN_OR_RETURN(auto run, run_tool(outside, path.string(), {"install"}, folder, change_limit(outside.setting())));
    if (run.success()) return {};
  }
  return fail("Could not find or execute pnpm install");
}

}  // namespace halvo::dependencies_update
