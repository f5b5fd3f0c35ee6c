/*
 * Turns git's short status codes into file records with an icon, and builds the errors of the
 * branch operations with their display texts. For a changed file the code is classified first and
 * the icon is then chosen from that status, so the two agree. The error makers hold no state: they
 * pair an error kind with a fixed German prefix and append the name, paths or message given.
 */
#include "domains/admin/git/branch/models/branch_records.h"

#include "domains/admin/git/shared/not_a_repository.h"

namespace halvo::branch {

std::vector<BranchType> default_branch_types() {
  return {
      {"feature", "Feature", "\u2728", "Neues Feature"},
      {"fix", "Fix", "\U0001F41B", "Bugfix"},
      {"chore", "Chore", "\U0001F527", "Maintenance"},
      {"docs", "Docs", "\U0001F4DA", "Dokumentation"},
      {"style", "Style", "\U0001F3A8", "Styling"},
      {"perf", "Perf", "\u26A1", "Performance"},
      {"test", "Test", "\U0001F9EA", "Tests"},
      {"hotfix", "Hotfix", "\U0001F6A8", "Kritischer Bugfix"},
      {"refactor", "Refactor", "\u267B\uFE0F", "Code-Refactoring"},
      {"release", "Release", "\U0001F680", "Release-Vorbereitung"},
  };
}

// The first letter decides when it is one of the five below; any other, a space included, leaves
// the choice to the second. So "MD" is Modified, " D" is Deleted and "UU" falls through both
// switches to Modified.
FileChangeStatus classify_status_code(std::string_view code) {
  using S = FileChangeStatus;
  if (code.empty()) return S::Modified;
  switch (code[0]) {
    case '?': return S::Untracked;
    case 'A': return S::Added;
    case 'D': return S::Deleted;
    case 'M': return S::Modified;
    case 'R': return S::Renamed;
    default: break;
  }
  // Keeps code[1] below within bounds: a lone " " or "U" ends here as Modified.
  if (code.size() == 1) return S::Modified;
  switch (code[1]) {
    case 'D': return S::Deleted;
    case 'A': return S::Added;
    default: return S::Modified;
  }
}

std::string status_icon_for(FileChangeStatus status) {
  switch (status) {
    case FileChangeStatus::Modified: return "\U0001F4DD";
    case FileChangeStatus::Added: return "\u2795";
    case FileChangeStatus::Deleted: return "\U0001F5D1\uFE0F";
    case FileChangeStatus::Renamed: return "\U0001F504";
    case FileChangeStatus::Untracked: return "\u2753";
    case FileChangeStatus::Staged: return "\u2705";
  }
  // The switch has no default, so a status added to the enum without a case ends here with an
  // empty icon.
  return {};
}

FileChange file_change(std::string path, std::string_view code) {
  auto status = classify_status_code(code);
  return FileChange{std::move(path), status, status_icon_for(status)};
}

namespace branch_error {

Error git(std::string message, ErrorKind kind) { return Error(kind, "Git-Befehl fehlgeschlagen: " + message); }
Error already_exists(const std::string& name) {
  return Error(ErrorKind::AlreadyExists, "Branch existiert bereits: " + name);
}
Error not_found(const std::string& name) { return Error(ErrorKind::NotFound, "Branch nicht gefunden: " + name); }
Error cannot_delete_current(const std::string& name) {
  return Error(ErrorKind::FailedPrecondition, "Aktueller Branch kann nicht gelöscht werden: " + name);
}
Error uncommitted_changes() { return Error(ErrorKind::FailedPrecondition, "Branch enthält uncommitted Changes"); }
// Empty `paths` drops the colon too, so the text doesn't end in a dangling ": ".
Error merge_conflict(const std::string& paths) {
  return Error(ErrorKind::FailedPrecondition,
               paths.empty() ? "Merge-Konflikt aufgetreten" : "Merge-Konflikt aufgetreten: " + paths);
}
Error invalid_name(const std::string& name) {
  return Error(ErrorKind::InvalidArgument, "Ungültiger Branch-Name: " + name);
}
Error not_a_repository() { return git::not_a_repository("Kein Git-Repository"); }
Error no_repository(std::string message) { return git::not_a_repository("IO-Fehler: " + message); }
// Shares its prefix with no_repository, so callers have to tell the two apart by kind, not by
// text.
Error io(std::string message, ErrorKind kind) { return Error(kind, "IO-Fehler: " + message); }

}  // namespace branch_error

}  // namespace halvo::branch

// One line for each record that the header declares with HALVO_JSON_EXTERN_RECORD_OF; the field
// lists stand there.
HALVO_JSON_RECORD_INSTANCE(halvo::branch::BranchType);
HALVO_JSON_RECORD_INSTANCE(halvo::branch::FileChange);
HALVO_JSON_RECORD_INSTANCE(halvo::branch::AheadBehind);
HALVO_JSON_RECORD_INSTANCE(halvo::branch::BranchStatus);
HALVO_JSON_RECORD_INSTANCE(halvo::branch::BranchInfo);
