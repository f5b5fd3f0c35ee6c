/*
 * Connects the scalability commands of the front end to the analysis, file and report functions,
 * and turns each outcome into JSON text or a failure. A full run takes a cancel slot, builds its
 * request from the arguments, gathers findings, gives the slot back and writes the answer while
 * the advice is still being made. The stop command reaches that run through the shared cancel slot
 * alone. Results and configurations are not kept here between commands: the front end passes them
 * back in when it wants them saved, exported or rendered.
 */
#include "domains/admin/code_analysis/code_scalability/register.h"

#include <tuple>
#include <type_traits>

#include "domains/admin/code_analysis/code_scalability/analysis/analysis_run.h"
#include "domains/admin/code_analysis/code_scalability/analysis/file_collection.h"
#include "domains/admin/code_analysis/code_scalability/analysis/report.h"
#include "domains/admin/code_analysis/code_scalability/file_handlers/configuration_files.h"
#include "domains/admin/code_analysis/comment_density/subsystem.h"
#include "platform/outside/outside.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "platform/shell/spread.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::code_scalability {
namespace {

// The file filters both analysis commands take, in their declared order
// around the arguments only the analysis has.
struct Filters {
  std::string target;
  std::vector<std::string> include, exclude;
  // Both commands fill this struct by position, so swapping two of these flags here would still
  // compile and would exchange their meaning.
  bool node_modules = false, ts = false, rust = false, other = false;
};

// Sets only what both commands share. Methods, threshold and size limit keep the request's own
// defaults until the analysis overwrites them. A target that does not resolve returns its error
// before any list is moved.
Result<ScalabilityRequest> request_of(Filters f) {
  HALVO_ASSIGN_OR_RETURN(auto target, resolve_scalability_target(f.target));
  return ScalabilityRequest{.target_path = std::move(target),
                            .include_patterns = std::move(f.include),
                            .exclude_patterns = std::move(f.exclude),
                            .include_node_modules = f.node_modules,
                            .analyze_ts = f.ts,
                            .analyze_rust = f.rust,
                            .analyze_other = f.other};
}

// About how long the JSON text of a result gets, a little more rather than less: the
// texts it holds, a share for escapes, and room for the keys and numbers around them.
std::size_t text_room(const ScalabilityResult& r) {
  // Four extra bytes per text pay for two quotes and a comma, with one to spare: "a.ts" and "b.ts"
  // count 16, and the array ["a.ts","b.ts"] takes 15.
  auto texts = [](const std::vector<std::string>& v) {
    std::size_t n = 0;
    for (const auto& t : v) n += t.size() + 4;
    return n;
  };
  std::size_t n = 4096;
  for (const auto& d : r.duplicate_functions) {
    n += 2 * d.name.size() + d.suggested_refactoring.size() + 128;
    // Source text is full of quotes and line breaks that take two bytes once escaped, so an eighth
    // is added: 800 bytes of content count as 900. Guessing too low costs a regrowth of the
    // string, not a wrong answer.
    for (const auto& l : d.locations) n += l.file_path.size() + l.content.size() + l.content.size() / 8 + 96;
  }
  for (const auto& p : r.similar_patterns) {
    n += p.pattern_type.size() + p.description.size() + p.suggested_abstraction.size() + 128;
    for (const auto& l : p.locations) n += l.file_path.size() + l.content.size() + l.content.size() / 8 + 96;
  }
  for (const auto& o : r.refactoring_opportunities)
    n += o.description.size() + o.suggested_implementation.size() + texts(o.affected_files) + 160;
  // The braced list deduces a single element type, so both metrics must stay the same type. Of the
  // 16 bytes, four go to quotes, colon and comma, which leaves twelve for the number.
  for (const auto& m : {r.complexity_metrics.cyclomatic_complexity, r.complexity_metrics.nesting_depth})
    for (const auto& [path, _] : m) n += path.size() + 16;
  for (const auto& rec : r.recommendations)
    n += rec.title.size() + rec.description.size() + texts(rec.related_files) + texts(rec.action_items) + 160;
  return n + n / 16;
}

// About how long the advice still to be made gets: it names the file of every duplicate
// and pattern location twice, and each file of high complexity.
std::size_t advice_room(const ScalabilityResult& r) {
  // Works from the findings because the advice does not exist yet when the room is reserved.
  std::size_t n = 4096;
  for (const auto& d : r.duplicate_functions)
    for (const auto& l : d.locations) n += 2 * (l.file_path.size() + 4);
  for (const auto& p : r.similar_patterns)
    for (const auto& l : p.locations) n += 2 * (l.file_path.size() + 4);
  // A count of 10 adds nothing; a count of 11 on a 40-byte path adds 2 * 40 + 320 = 400.
  for (const auto& [path, count] : r.complexity_metrics.cyclomatic_complexity)
    if (count > 10) n += 2 * path.size() + 320;
  return n + n / 16;
}

// The record's fields up to the advice, and the advice's own two.
using ResultFields = json::Record<ScalabilityResult>;
// The answer is written in two parts by field index, 0 to 2 and then 3 to 5. These checks stop the
// build when a field is added or the advice fields move, which could otherwise drop a field or
// write one while it is still being filled.
static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(ResultFields::fields)>> == 6);
static_assert(std::get<3>(ResultFields::fields).key == "refactoring_opportunities");
static_assert(std::get<5>(ResultFields::fields).key == "recommendations");
constexpr std::size_t kFirstAdviceField = 3;

// The answer of a run: a large one runs to tens of megabytes, written once into its room.
// The advice is made on a blocking worker while the fields before it are written.
Result<std::string> answer_of(Result<ScalabilityFindings> found) {
  HALVO_TRY(found);
  const ScalabilityResult& result = found->result;
  std::string out;
  // Must come before the advice starts, since both estimates read the result that the advice
  // worker then changes.
  out.reserve(text_room(result) + advice_room(result));
  out += '{';
  bool first = true;
  // Job 0 fills the advice inside `found`; job 1 reads the first three fields of the same object
  // and is the only one to touch `out` and `first`. No lock is needed as long as the advice leaves
  // those three fields alone. The lines below rely on both jobs being finished.
  shell::spread_over_workers(2, [&](std::size_t k) {
    if (k == 0) {
      add_scalability_advice(*found);
    } else {
      json::append_fields<0, kFirstAdviceField>(out, result, first);
    }
  });
  // `result` refers into `found`, so the new advice is visible here. `first` carries over from the
  // earlier part, so the comma between the two parts comes out right.
  json::append_fields<kFirstAdviceField, 6>(out, result, first);
  out += '}';
  return out;
}

// The slot is taken before the target is resolved, so a stop sent during that step is not lost,
// and every way out clears it, so a later stop does not meet a run that is over.
Result<std::string> analyze_code_scalability(const Outside& outside, std::string target, std::vector<std::string> include,
                                             std::vector<std::string> exclude, std::vector<std::string> methods,
                                             double threshold, std::uint64_t max_size, bool node_modules, bool ts,
                                             bool rust, bool other, shell::Window&) {
  Filters filters{std::move(target), std::move(include), std::move(exclude), node_modules, ts, rust, other};

  CancelSlot& slot = scalability_cancel_slot();
  CancelFlag flag = slot.register_new();
  auto request = request_of(std::move(filters));
  // Checked by hand rather than with the assigning macro, which would return without clearing the
  // slot.
  if (!request) {
    slot.clear();
    return fail(request.error());
  }
  request->analysis_methods = parse_analysis_methods(methods);
  request->similarity_threshold = threshold;
  request->max_file_size = max_size;
  // Catches a stop that arrived while the request was being built, before the tree is read.
  if (flag->load()) {
    slot.clear();
    return fail("Analysis was cancelled");
  }
  auto found = find_scalability_findings(outside.time(), *request, slot);
  // Cleared before the outcome is looked at, so a failed run frees the slot too. From here on a
  // stop no longer applies: making the advice and writing the answer run to their end.
  slot.clear();
  return answer_of(std::move(found));
}

// Collects the files just to count them, without taking the cancel slot. The total can differ from
// what a run covers when that run is given its own size limit.
Result<std::string> get_file_count(std::string target, std::vector<std::string> include,
                                   std::vector<std::string> exclude, bool node_modules, bool ts, bool rust,
                                   bool other) {
  Filters filters{std::move(target), std::move(include), std::move(exclude), node_modules, ts, rust, other};
  HALVO_ASSIGN_OR_RETURN(auto request, request_of(std::move(filters)));
  // The size limit is the default one: this command has no argument for it.
  HALVO_ASSIGN_OR_RETURN(auto files, collect_scalability_files(request));
  json::OrderedValue out = {{"success", true}, {"totalFiles", files.size()}};
  return shell::answer(out);
}

// Only asks for the stop and does not wait for the run to end. With nothing running it still
// answers normally, with `success` false.
Result<std::string> stop_analysis() {
  const bool stopped = scalability_cancel_slot().request_stop();
  json::OrderedValue out = {
      {"success", stopped}, {"message", stopped ? "Analysis cancellation requested" : "No analysis running"}};
  return shell::answer(out);
}

Result<std::string> load_default_configuration() { return shell::answer(default_scalability_configuration()); }

Result<std::string> load_configuration() { return shell::answer_result(load_scalability_configuration_file()); }

// Turns a bare status into a command's answer: a failure is passed on, success becomes an answer
// without data.
Result<std::string> done(Status s) {
  HALVO_TRY(s);
  return shell::answer();
}

Result<std::string> save_configuration(ScalabilityConfiguration configuration) {
  return done(write_scalability_config_file(configuration));
}

Result<std::string> reset_configuration() { return done(remove_scalability_config_file()); }

Result<std::string> export_configuration(std::string filename, ScalabilityConfiguration configuration) {
  return done(write_scalability_export(filename, json::to_pretty_text(configuration)));
}

// Hands the record back without storing it; keeping it takes a separate save.
Result<std::string> import_configuration(std::string file) {
  return shell::answer_result(import_scalability_configuration(file));
}

// `data` is written as it came, without being parsed as JSON.
Result<std::string> export_analysis_results(std::string filename, std::string data) {
  return done(write_scalability_export(filename, data));
}

Result<std::string> generate_report(ScalabilityResult results) {
  return shell::answer(render_scalability_report(results));
}

}  // namespace

// The names in each list stand in the order of the handler's parameters, so the two must change
// together; neighbours of one type, such as the flags, would be mixed up without a compile error.
void register_scalability_commands(shell::Dispatcher& d, const Outside& outside) {
  shell::Room room(d, comment_density::kCommentDensityAndScalability);
  // The analysis reads whole trees and keeps its worker for the whole run.
  room.async("analyze_code_scalability_command", shell::handle(outside, &analyze_code_scalability, {"targetPath", "includePatterns", "excludePatterns", "analysisMethods", "similarityThreshold", "maxFileSize", "includeNodeModules", "analyzeTs", "analyzeRust", "analyzeOther", "window"}), shell::Lane::blocking);
  room.async("get_file_count_command", shell::handle(&get_file_count, {"targetPath", "includePatterns", "excludePatterns", "includeNodeModules", "analyzeTs", "analyzeRust", "analyzeOther"}), shell::Lane::blocking);
  // Not put on the blocking lane, where the run it is meant to stop holds a worker.
  room.async("stop_analysis_command", shell::handle(&stop_analysis));
  room.sync("load_default_scalability_configuration", shell::handle(&load_default_configuration));
  room.sync("load_scalability_configuration", shell::handle(&load_configuration));
  room.sync("save_scalability_configuration", shell::handle(&save_configuration, {"configuration"}));
  room.sync("reset_scalability_configuration", shell::handle(&reset_configuration));
  room.sync("export_configuration", shell::handle(&export_configuration, {"filename", "configuration"}));
  room.sync("import_configuration", shell::handle(&import_configuration, {"filePath"}));
  room.sync("export_analysis_results_command", shell::handle(&export_analysis_results, {"filename", "data"}));
  room.sync("generate_scalability_report_command", shell::handle(&generate_report, {"results"}));
}

}  // namespace halvo::code_scalability
