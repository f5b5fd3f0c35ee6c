#pragma once
// The clean-up tool's update of the project's .gitignore (in the current
// directory).
#include <optional>
#include <string>
#include <vector>

#include "domains/admin/git/cleanup/config/project_type.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::cleanup {

// With `use_template` and a project type, the file becomes that type's
// template alone. Otherwise the existing text is kept, a line feed ends it
// when it had text without one, and an empty line, the dated header
// "# Added by Git Cleanup Tool - YYYY-MM-DD HH:MM:SS UTC" and every pattern
// not yet present follow, one a line. A pattern is present when a line of
// the existing text, trimmed and not a comment, equals it; an empty pattern
// is never written. The file is replaced atomically. Answers
// ".gitignore erfolgreich aktualisiert (N Zeichen)" with the byte length of
// the whole new text. A file that exists but cannot be read as UTF-8 text is
// left alone: "Fehler beim Lesen der .gitignore: <cause>"; a failed write:
// "Fehler beim Schreiben der .gitignore: <cause>". Updates within the process
// run one at a time.
Result<std::string> append_gitignore_patterns(const std::vector<std::string>& patterns, bool use_template,
                                              std::optional<ProjectType> project_type,
                                              const time::Clock& clock);

}  // namespace halvo::cleanup
