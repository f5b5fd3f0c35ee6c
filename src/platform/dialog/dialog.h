#pragma once
// The open-file dialog of the desktop. On Linux it is zenity or kdialog, run
// through the process runner (argv, no shell) while the user chooses; where
// neither can be shown the call fails. Tests install a scripted dialog, or
// set HALVO_FILE_DIALOG_ANSWER (the chosen path; empty: cancelled).
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "support/result.h"

namespace halvo::dialog {

struct OpenFileRequest {
  std::string title;
  std::string filter_name;              // "Images"
  std::vector<std::string> extensions;  // without dots: "png", "jpg"
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // The chosen location as the dialog wrote it; none when cancelled.
  virtual Result<std::optional<std::string>> open_file(const OpenFileRequest& request) = 0;
};

// Answers from a list, in order; cancelled once the list is used up.
class ScriptedDialog final : public FileDialog {
 public:
  explicit ScriptedDialog(std::vector<std::optional<std::string>> answers);
  Result<std::optional<std::string>> open_file(const OpenFileRequest& request) override;
  std::vector<OpenFileRequest> seen;

 private:
  std::queue<std::optional<std::string>> answers_;
};

// The dialog in use: an installed one, else the scripted answer of the
// environment, else the desktop's.
std::shared_ptr<FileDialog> file_dialog();
// Replaces the dialog for the process (null: back to the default).
void install_file_dialog(std::shared_ptr<FileDialog> dialog);

}  // namespace halvo::dialog
