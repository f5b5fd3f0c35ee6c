/*
 * Turns shell calls into work on one shared code-quality service, and its results into shell
 * answers. Registration only stores handlers; each gets the service when it runs, either the one
 * passed in or one built on first use. The run handlers go through the analysis functions, which
 * choose a tool by its name and turn a failed result into a report with an error text. A tool
 * failure therefore travels as an ordinary answer.
 */
#include "domains/admin/code_analysis/code_quality/commands.h"

#include <mutex>

#include "domains/admin/code_analysis/code_quality/register.h"
#include "domains/admin/code_analysis/comment_density/models/analysis_error.h"
#include "domains/admin/code_analysis/code_quality/subsystem.h"
#include "platform/shell/answer.h"
#include "platform/shell/call.h"
#include "platform/shell/room.h"
#include "support/result.h"
#include "support/text/quoted_start.h"

namespace halvo::code_quality {
namespace {


// Report is deduced from the result, so one body serves both report types; `failed` must build
// that same type from a command and an error text.
template <class Report, class Failed>
Report report_or_failed(Result<Report> r, const char* command, Failed failed) {
  if (!r) return failed(command, comment_density::display_text(r.error()));
  return std::move(*r);
}

// The room's service, made from its Outside on the first call that needs it.
class RoomService {
 public:
  explicit RoomService(const Outside& outside) : outside_(outside) {}
  std::shared_ptr<CodeQualityService> get() {
    // Calls that arrive together wait here until one has built the service. If building throws,
    // the flag stays unset and the next call tries again.
    std::call_once(made_, [this] { service_ = new_code_quality_service(outside_); });
    return service_;
  }

 private:
  Outside outside_;
  std::once_flag made_;
  std::shared_ptr<CodeQualityService> service_;  // written once, under made_
};

}  // namespace

BackendAnalysisReport backend_analysis(const CodeQualityService& service, const std::string& command) {
  if (command == "cargo-check") return report_or_failed(service.run_cargo_check(), "cargo-check", failed_backend_report);
  if (command == "cargo-clippy")
    return report_or_failed(service.run_cargo_clippy(), "cargo-clippy", failed_backend_report);
  // Names match exactly, so "clippy" or an empty command ends here without starting a tool.
  return failed_backend_report(command, "Unknown backend command: " + text::quoted_start(command));
}

FrontendAnalysisReport frontend_analysis(const CodeQualityService& service, const std::string& command) {
  if (command == "tsc") return report_or_failed(service.run_tsc_check(), "tsc", failed_frontend_report);
  if (command == "eslint") return report_or_failed(service.run_eslint_check(), "eslint", failed_frontend_report);
  return failed_frontend_report(command, "Unknown frontend command: " + text::quoted_start(command));
}

// The two runs follow one another, and a failed back-end report does not stop the front-end run.
AnalysisCommandResult full_analysis(const CodeQualityService& service) {
  auto backend = backend_analysis(service, "cargo-check");
  auto frontend = frontend_analysis(service, "tsc");
  return merge_full_analysis(std::move(backend), std::move(frontend));
}

void register_code_quality_commands(shell::Dispatcher& dispatcher, const Outside& outside,
                                    std::shared_ptr<CodeQualityService> service) {
  shell::Room room(dispatcher, kCodeQuality);
  // Made on the first call, so that start-up never waits for the parser registries.
  auto made = service ? nullptr : std::make_shared<RoomService>(outside);
  // `made` is null only when a service was passed in, and then it is not touched. The handlers
  // hold copies of both pointers, which keeps the service alive after registration returns.
  auto get = [service, made]() { return service ? service : made->get(); };
  room.async("get_code_quality_status", shell::handle([get]() -> Result<std::string> { return shell::answer(get()->check_tool_availability()); }), shell::Lane::blocking);
  // A run named by its `command` argument.
  auto run = [get](auto body) {
    // `body` takes the service by reference; the pointer returned by get() lives until the whole
    // expression ends, so the service outlasts the run.
    return [get, body](std::string command) -> Result<std::string> { return shell::answer(body(*get(), command)); };
  };
  room.async("run_backend_analysis", shell::handle(run(backend_analysis), {"command"}), shell::Lane::blocking);
  room.async("run_frontend_analysis", shell::handle(run(frontend_analysis), {"command"}), shell::Lane::blocking);
  room.async("run_full_analysis", shell::handle([get]() -> Result<std::string> { return shell::answer(full_analysis(*get())); }), shell::Lane::blocking);
  room.async("get_parser_config", shell::handle([get]() -> Result<std::string> { return shell::answer(get()->read_parser_config()); }));
  room.async("update_parser_config", shell::handle([get](ParserConfig config) -> Result<std::string> {
    get()->replace_parser_config(std::move(config));
    return shell::answer();
  }, {"config"}));
}

}  // namespace halvo::code_quality
