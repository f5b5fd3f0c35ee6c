#include "domains/admin/git/cleanup/config/gitignore.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>

#include "domains/admin/git/cleanup/config/cleanup_config.h"
#include "platform/files/atomic_file.h"
#include "platform/files/cycle_lock.h"
#include "platform/files/read_file.h"
#include "platform/paths/write_through.h"
#include "support/sync/mutex.h"
#include "support/text/text.h"
#include "support/time/format.h"

namespace halvo::cleanup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGitignore = ".gitignore";

// Updates follow one another, in this process (the mutex) and across
// processes (the file's cycle lock), so none loses another's lines.
sync::Mutex gitignore_mutex;

// The trimmed lines of the text that are neither empty nor comments.
std::set<std::string, std::less<>> present_patterns(std::string_view existing) {
  std::set<std::string, std::less<>> present;
  for (auto line : text::lines(existing)) {
    auto t = text::trim(line);
    if (!t.empty() && !t.starts_with('#')) present.emplace(t);
  }
  return present;
}

}  // namespace

Result<std::string> append_gitignore_patterns(const std::vector<std::string>& patterns, bool use_template,
                                              std::optional<ProjectType> project_type, const time::Clock& clock) {
  sync::Lock lock(gitignore_mutex);
  auto cycle = files::CycleLock::acquire(kGitignore);
  if (!cycle) return fail(cycle.error().context("Fehler beim Schreiben der .gitignore: "));  // a folder we cannot write to
  // A .gitignore that is a link is rewritten through it, and only where it
  // leads to a file inside the working directory, as the other rewritten files.
  std::error_code ec;
  const fs::path roots[] = {fs::current_path(ec)};
  if (ec) return fail("Fehler beim Schreiben der .gitignore: " + ec.message());
  auto file = paths::resolve_write_through(kGitignore, roots);
  if (!file) return fail(file.error().context("Fehler beim Schreiben der .gitignore: "));
  std::string existing;
  if (auto bytes = files::read_file_bytes(*file)) {
    if (!text::is_valid_utf8(*bytes)) return fail("Fehler beim Lesen der .gitignore: stream did not contain valid UTF-8");
    existing = std::move(*bytes);
  } else if (!bytes.error().is(ErrorKind::NotFound)) {
    return fail(bytes.error().context("Fehler beim Lesen der .gitignore: "));
  }

  std::string updated;
  if (use_template && project_type) {
    updated = std::string(gitignore_template_for(*project_type));
  } else {
    updated = existing;
    if (!text::is_blank(existing) && !existing.ends_with('\n')) updated += '\n';
    updated += "\n# Added by Git Cleanup Tool - " + time::format(clock.now(), "%Y-%m-%d %H:%M:%S") + " UTC\n";
    const auto present = present_patterns(existing);
    for (const auto& pattern : patterns) {
      if (pattern.empty() || present.contains(pattern)) continue;
      updated += pattern;
      updated += '\n';
    }
  }

  if (auto w = files::write_file_atomic_detailed(*file, updated); !w)
    return fail(w.error().cause.context("Fehler beim Schreiben der .gitignore: "));
  return ".gitignore erfolgreich aktualisiert (" + std::to_string(updated.size()) + " Zeichen)";
}

}  // namespace halvo::cleanup
