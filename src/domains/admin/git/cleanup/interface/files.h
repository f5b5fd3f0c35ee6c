#pragma once
// File and project helpers of the clean-up tool. Every path is taken relative
// to the process's current directory, where the developed project lies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domains/admin/git/cleanup/config/project_type.h"
#include "support/result.h"

namespace halvo::cleanup {

// The path rule of the file commands. Refused: an absolute path, a path with
// a ".." or ".git" component, a NUL byte, and a path that leads outside the
// working directory: its deepest existing ancestor is canonicalised (links
// followed) and must lie inside the canonical working directory, and a link
// as the last component must point inside it too. Refused as well when the
// working directory cannot be read. The empty path is accepted (it names
// nothing to read or write).
bool is_safe_path(std::string_view path);

// The file's text, or none when it does not exist. Fails with
// "Unsicherer Dateipfad" for a refused path, otherwise with
// "Fehler beim Lesen der Datei '<path>': <cause>" (a folder, a pipe or device,
// text that is not UTF-8, a file over 16 MiB ("File too large"), no
// permission ...).
Result<std::optional<std::string>> read_file_safe(std::string_view path);

// Writes the whole file (through a temporary file and a rename), creating
// missing folders on the way. Fails with "Unsicherer Dateipfad",
// "Fehler beim Erstellen des Verzeichnisses: <cause>" or
// "Fehler beim Schreiben der Datei '<path>': <cause>".
Status write_file_safe(std::string_view path, std::string_view content);

// The project's type from its marker files in the working directory
// (package.json, requirements.txt, pyproject.toml, setup.py, Pipfile,
// Cargo.toml, go.mod, composer.json, pom.xml, build.gradle; the first present
// decides), Unknown when there is none. Fails with
// "Fehler beim Abrufen des aktuellen Verzeichnisses: <cause>".
Result<ProjectType> detect_project_type();

// "0 B", "9.0 B", "10 KB", "1.5 MB" ...: below 10 with one decimal, otherwise
// with none; units B, KB, MB, GB, TB (1024 apart, TB the largest).
std::string format_bytes(std::uint64_t bytes);

}  // namespace halvo::cleanup
