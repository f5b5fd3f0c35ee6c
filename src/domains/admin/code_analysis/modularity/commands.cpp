/*
 * Registers the modularity commands with the shell and ties each one to the analysis, graph,
 * configuration or export code behind it. A handler takes the parsed request, calls the service
 * and packs the outcome, success or failure, into an envelope text. Analyses and graph commands go
 * to the blocking lane, the others to the default one. The configuration outlives a call: it is
 * kept under one key of a store file, and the built-in values stand in until something has been
 * saved.
 */
#include "domains/admin/code_analysis/modularity/register.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "domains/admin/code_analysis/modularity/handlers/analysis_run.h"
#include "domains/admin/code_analysis/modularity/models/graph.h"
#include "domains/admin/code_analysis/modularity/models/requests.h"
#include "domains/admin/code_analysis/modularity/services/cargo_graph.h"
#include "domains/admin/code_analysis/modularity/services/directory_service.h"
#include "domains/admin/code_analysis/modularity/services/export_service.h"
#include "domains/admin/code_analysis/modularity/services/frontend_graph.h"
#include "domains/admin/code_analysis/modularity/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/dispatcher.h"
#include "platform/outside/outside.h"
#include "platform/shell/room.h"
#include "platform/store/store.h"
#include "support/result.h"
#include "support/text/text.h"
#include "support/time/clock.h"

namespace halvo::modularity {

namespace {

namespace fs = std::filesystem;
using shell::answer_envelope;

constexpr std::string_view kStoreFile = "modularity_config.json";
constexpr std::string_view kConfigKey = "config";

// A missing key is no error: the built-in configuration is answered, without being written to the
// store. A stored value that does not fit the record is an error and is not replaced by the
// defaults; since every field is required, one absent field is enough for that.
Result<ModularityConfig> load_config() {
  HALVO_ASSIGN_OR_RETURN(auto store, store::Store::open(kStoreFile));
  auto stored = store->get(kConfigKey);
  if (!stored) return default_modularity_config();
  auto config = json::from_value<ModularityConfig>(*stored);
  if (!config) return fail(config.error().context("Failed to deserialize config: "));
  return config;
}

// The whole configuration goes under the single key, so a save covers all settings at once and
// cannot change just one of them.
Status save_config(const ModularityConfig& config) {
  HALVO_ASSIGN_OR_RETURN(auto store, store::Store::open(kStoreFile));
  return store->set_and_save(std::string(kConfigKey), json::to_value(config));
}

// The envelope of a run's result, moved into it: a large tree's result is
// not copied once more before it is written.
template <class T>
std::string envelope_of(Result<T> r) {
  // A failure has no value to move out, so the Result is handed on as it is; the dereference below
  // is valid only after this check.
  if (!r) return answer_envelope(r);
  return shell::answer_envelope_ok(std::move(*r));
}

// The run itself cannot fail as a whole, because files it cannot read are listed inside its
// result. The plain value is wrapped in a Result only to fit envelope_of.
Result<std::string> analyze(const Outside& outside, ModularityRequest request) {
  return envelope_of(Result<ModularityResult>(
      analyze_modularity_files(std::move(request.files), std::move(request.config), outside.time())));
}

Result<DirectoryModularityResult> analyze_dirs(const Outside& outside, DirectoryModularityRequest request) {
  const auto& clock = outside.time();
  // Started before the folders are scanned, so analysis_time covers collecting and measuring,
  // while the duration in the metadata of `dir` covers the measuring alone.
  auto started = clock.monotonic();
  HALVO_ASSIGN_OR_RETURN(auto files, collect_modularity_files(request.roots, request.include_patterns, request.exclude_patterns,
                                        request.config));
  DirectoryModularityResult out;
  // Must be read before the next statement moves the list away. It counts the collected files,
  // skipped ones included: with ten found and one unreadable this is 10, while the summary inside
  // `dir` says 9.
  out.total_files = files.size();
  out.dir = analyze_modularity_files(std::move(files), std::move(request.config), clock);
  out.roots = std::move(request.roots);
  out.analysis_time = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic() - started).count());
  return out;
}

Result<std::string> analyze_folders(const Outside& outside, DirectoryModularityRequest request) {
  return envelope_of(analyze_dirs(outside, std::move(request)));
}

// Joins three sources: the files found under the target directory, the module edges printed by the
// cargo run, and a resolver that leads from module names to those files. The scan goes by the
// built-in configuration, not by a saved one, and the crate name comes from the Cargo.toml in the
// current directory of the process.
Result<DependencyGraph> cargo_graph(const Outside& outside, const CargoDependencyGraphRequest& request) {
  auto files = collect_modularity_files({request.target_directory}, request.include_patterns,
                                        request.exclude_patterns, default_modularity_config());
  if (!files) return fail(files.error().context("Failed to scan directory: "));
  // Each step after the scan fails under this prefix, while a failed scan carries its own, so the
  // message shows which stage was reached.
  auto failed = [](const std::string& why) { return fail("Failed to generate dependency graph: " + why); };
  auto output = run_cargo_modules_dependencies(outside.runner());
  if (!output) return failed(output.error().text());
  std::error_code ec;
  // The error_code form turns a missing or unreadable current directory into an answered error;
  // the plain form would throw.
  auto here = fs::current_path(ec);
  if (ec) return failed(ec.message());
  auto crate = crate_module_name(here / "Cargo.toml");
  if (!crate) return failed(crate.error().text());
  ModuleFileResolver resolver(*crate, here, *files);
  return build_cargo_graph(parse_cargo_module_edges(*output), resolver, *files);
}

Result<std::string> cargo_graph_command(const Outside& outside, CargoDependencyGraphRequest request) {
  return answer_envelope(cargo_graph(outside, request));
}

Result<std::string> cargo_modules_dependencies(const Outside& outside) {
  return answer_envelope(run_cargo_modules_dependencies(outside.runner()));
}

// Both the madge run and the reading of its output can fail, and both failures get the same
// prefix; only the text after it tells them apart.
Result<DependencyGraph> frontend_graph(const Outside& outside) {
  auto failed = [](const std::string& why) { return fail("Failed to generate frontend dependency graph: " + why); };
  auto output = run_madge_graph(outside.runner(), outside.setting());
  if (!output) return failed(output.error().text());
  auto graph = build_frontend_graph(*output);
  if (!graph) return failed(graph.error().text());
  return graph;
}

Result<std::string> frontend_graph_command(const Outside& outside) { return answer_envelope(frontend_graph(outside)); }

// The results arrive with the request, as the handlers here keep no earlier run to export from.
Result<std::string> export_results(const Outside& outside, ModularityResult results) {
  return answer_envelope(export_modularity_report(results, outside.time()));
}

Result<std::string> project_root() {
  std::error_code ec;
  auto here = fs::current_path(ec);
  if (ec) return fail(ec.message());
  // Bytes of the path that are not valid UTF-8 are replaced, so the text can go into the envelope;
  // for such a folder the answer no longer matches the name on disk exactly.
  return text::from_utf8_lossy(here.string());
}

const std::vector<std::string>& supported_languages() {
  // Built on the first call and then shared by reference; the language guarantees a single
  // initialisation even when calls overlap.
  static const std::vector<std::string> names{"rust", "typescript", "javascript", "python", "go",    "java", "cpp",
                                              "csharp", "ruby",     "php",        "kotlin", "scala", "swift"};
  return names;
}

}  // namespace

void register_modularity_commands(shell::Dispatcher& d, const Outside& outside) {
  // The names in braces are the arguments of the command, in the order of the handler's parameters
  // after `outside`; the two must be changed together.
  shell::Room room(d, kModularity);
  // The runs read every file of a tree and the graphs wait on child
  // processes: all stay off the shared workers.
  room.async("analyze_modularity", shell::handle(outside, &analyze, {"request"}), shell::Lane::blocking);
  // Both analysis names lead to the same handler and lane, so a change to `analyze` shows in both
  // commands.
  room.async("analyze_modularity_with_cargo_modules", shell::handle(outside, &analyze, {"request"}),
             shell::Lane::blocking);
  room.async("analyze_modularity_dirs", shell::handle(outside, &analyze_folders, {"request"}), shell::Lane::blocking);
  room.async("get_modularity_project_root", shell::handle([]() -> Result<std::string> { return answer_envelope(project_root()); }));
  room.async("generate_dependency_graph_with_cargo_modules", shell::handle(outside, &cargo_graph_command, {"request"}),
             shell::Lane::blocking);
  room.async("test_cargo_modules_dependencies", shell::handle(outside, &cargo_modules_dependencies),
             shell::Lane::blocking);
  room.async("generate_frontend_dependency_graph", shell::handle(outside, &frontend_graph_command),
             shell::Lane::blocking);
  room.async("load_modularity_config", shell::handle([](shell::App&) -> Result<std::string> { return answer_envelope(load_config()); }, {"app"}));
  room.async("save_modularity_config", shell::handle([](shell::App&, ModularityConfig config) -> Result<std::string> {
    return answer_envelope(save_config(config));
  }, {"app", "config"}));
  // Answers the built-in values even after another configuration was saved; load_modularity_config
  // is the command that looks into the store.
  room.async("get_modularity_config", shell::handle([]() -> Result<std::string> {
    return answer_envelope(Result<ModularityConfig>(default_modularity_config()));
  }));
  room.async("get_supported_languages", shell::handle([]() -> Result<std::string> {
    return answer_envelope(Result<std::vector<std::string>>(supported_languages()));
  }));
  room.async("export_modularity_results", shell::handle(outside, &export_results, {"results"}));
}

}  // namespace halvo::modularity
