/*
 * Picks the dialog for a caller and turns a desktop program's exit code and output into a path, a
 * cancellation or an error. An installed dialog wins over the environment's answer, which wins
 * over the desktop's programs. Only the installed pointer is shared, under its mutex; the other
 * two kinds are made anew for each request.
 */
#include "platform/dialog/dialog.h"

#include <chrono>

#include "platform/env/env.h"
#include "platform/process/process.h"
#include "support/result.h"
#include "support/sync/mutex.h"

namespace halvo::dialog {
namespace {

// The user may take a while; a dialog left open this long counts as cancelled.
constexpr auto kDialogLimit = std::chrono::minutes(30);

std::string chomp(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

class DesktopDialog final : public FileDialog {
 public:
  // Blocks the calling thread until the program ends or the limit passes. A program that cannot be
  // run is an error, unlike a cancelled choice, which is a success without a path.
  Result<std::optional<std::string>> open_file(const OpenFileRequest& r) override {
    if (!env::get_non_empty("DISPLAY") && !env::get_non_empty("WAYLAND_DISPLAY"))
      return fail("No file dialog available: no desktop session");
    process::Command command;
    std::string patterns;
    // The extensions "png" and "jpg" become "*.png *.jpg", the form both programs take.
    for (const auto& ext : r.extensions) patterns += (patterns.empty() ? "*." : " *.") + ext;
    if (process::find_program("zenity")) {
      command.program = "zenity";
      command.args = {"--file-selection", "--title=" + r.title, "--file-filter=" + r.filter_name + " | " + patterns};
    } else if (process::find_program("kdialog")) {
      command.program = "kdialog";
      command.args = {"--title", r.title, "--getopenfilename", ".", r.filter_name + " (" + patterns + ")"};
    } else {
      return fail("No file dialog available: neither zenity nor kdialog is installed");
    }
    command.timeout = kDialogLimit;
    HALVO_ASSIGN_OR_RETURN(auto outcome, process::system_runner().run(command));
    // Both programs exit with 1 when the user cancels, so this must come before the general
    // failure check.
    if (outcome.timed_out || outcome.exit_code == 1) return std::optional<std::string>{};
    if (!outcome.success()) return fail("File dialog failed: " + outcome.describe());
    auto path = chomp(outcome.out);
    if (path.empty()) return std::optional<std::string>{};
    return std::optional<std::string>(std::move(path));
  }
};

sync::Mutex installed_mutex;
std::shared_ptr<FileDialog> installed HALVO_GUARDED_BY(installed_mutex);

}  // namespace

ScriptedDialog::ScriptedDialog(std::vector<std::optional<std::string>> answers) {
  for (auto& a : answers) answers_.push(std::move(a));
}

Result<std::optional<std::string>> ScriptedDialog::open_file(const OpenFileRequest& request) {
  // Recorded before the answers are looked at, so a request made after the last answer is seen
  // too.
  seen.push_back(request);
  if (answers_.empty()) return std::optional<std::string>{};
  auto answer = std::move(answers_.front());
  answers_.pop();
  return answer;
}

std::shared_ptr<FileDialog> file_dialog() {
  {
    sync::Lock guard(installed_mutex);
    // The caller gets its own reference, so a dialog replaced while it is open stays alive until
    // that call ends.
    if (installed) return installed;
  }
  // Set but empty differs from unset here: it means a cancelled dialog. The answer serves one
  // open_file; a second on the same object is cancelled.
  if (auto scripted = env::get("HALVO_FILE_DIALOG_ANSWER"))
    return std::make_shared<ScriptedDialog>(std::vector<std::optional<std::string>>{
        scripted->empty() ? std::nullopt : std::optional<std::string>(*scripted)});
  return std::make_shared<DesktopDialog>();
}

void install_file_dialog(std::shared_ptr<FileDialog> dialog) {
  sync::Lock guard(installed_mutex);
  installed = std::move(dialog);
}

}  // namespace halvo::dialog
