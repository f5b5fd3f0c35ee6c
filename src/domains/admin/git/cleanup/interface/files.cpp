#include "domains/admin/git/cleanup/interface/files.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <span>

#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/paths/paths.h"
#include "support/json/numbers.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::cleanup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnsafe = "Unsicherer Dateipfad";

// The files the tool reads are a project's text files (.gitignore, manifests):
// a few kilobytes. Its answer, JSON text, can be six times the file's size.
constexpr std::uint64_t kMaxReadBytes = 16u << 20;

bool has_forbidden_component(const fs::path& p) {
  for (const auto& part : p)
    if (part == ".." || part == ".git") return true;
  return false;
}

// Where a path that passes the rule leads: the resolved absolute path, or the
// given one when it is empty. None when the rule refuses it.
std::optional<fs::path> confined(std::string_view input) {
  if (input.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path p(input);
  if (p.is_absolute() || p.has_root_path() || has_forbidden_component(p)) return std::nullopt;
  if (input.empty()) return p;
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return std::nullopt;
  auto root = fs::canonical(cwd, ec);
  if (ec) return std::nullopt;
  auto resolved = paths::resolve_confined(input, std::span<const fs::path>(&root, 1));
  if (!resolved) return std::nullopt;
  return *resolved;
}

std::string read_error(std::string_view path, std::string_view cause) {
  return "Fehler beim Lesen der Datei '" + std::string(path) + "': " + std::string(cause);
}

}  // namespace

bool is_safe_path(std::string_view path) { return confined(path).has_value(); }

Result<std::optional<std::string>> read_file_safe(std::string_view path) {
  auto target = confined(path);
  if (!target) return fail(std::string(kUnsafe));
  // Only a regular file, and only one of a size the tool opens: a pipe or a
  // device would block the read or never end it, and a huge file would take
  // many times its size in memory on its way into the answer.
  auto bytes = files::read_file_bytes(*target, kMaxReadBytes);
  if (!bytes) {
    if (bytes.error().is(ErrorKind::NotFound)) return std::optional<std::string>{};
    return fail(bytes.error().kind(), read_error(path, bytes.error().text()));
  }
  if (!text::is_valid_utf8(*bytes)) return fail(read_error(path, "stream did not contain valid UTF-8"));
  return std::optional<std::string>(std::move(*bytes));
}

Status write_file_safe(std::string_view path, std::string_view content) {
  auto target = confined(path);
  if (!target) return fail(std::string(kUnsafe));
  std::error_code ec;
  // A link inside the project is written through, as a plain write would;
  // the rule has checked that it points inside.
  if (fs::is_symlink(fs::symlink_status(*target, ec))) {
    auto through = fs::weakly_canonical(*target, ec);
    if (!ec) target = through;
  }
  auto dir = target->parent_path();
  if (!dir.empty() && !fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return fail("Fehler beim Erstellen des Verzeichnisses: " + ec.message());
  }
  if (auto w = files::write_file_atomic_detailed(*target, content); !w)
    return fail(w.error().cause.context("Fehler beim Schreiben der Datei '" + text::quoted_start(path) + "': "));
  return {};
}

Result<ProjectType> detect_project_type() {
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (ec) return fail("Fehler beim Abrufen des aktuellen Verzeichnisses: " + ec.message());
  static constexpr std::pair<std::string_view, ProjectType> kMarkers[] = {
      {"package.json", ProjectType::Node},    {"requirements.txt", ProjectType::Python},
      {"pyproject.toml", ProjectType::Python}, {"setup.py", ProjectType::Python},
      {"Pipfile", ProjectType::Python},       {"Cargo.toml", ProjectType::Rust},
      {"go.mod", ProjectType::Go},            {"composer.json", ProjectType::PHP},
      {"pom.xml", ProjectType::Java},         {"build.gradle", ProjectType::Java},
  };
  for (const auto& [marker, type] : kMarkers) {
    std::error_code status_ec;
    if (fs::exists(fs::status(cwd / marker, status_ec))) return type;
  }
  return ProjectType::Unknown;
}

std::string format_bytes(std::uint64_t bytes) {
  static constexpr std::string_view kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  if (bytes == 0) return "0 B";
  const auto value_bytes = static_cast<double>(bytes);
  auto exponent = static_cast<int>(std::floor(std::log10(value_bytes) / std::log10(1024.0)));
  if (exponent > 4) exponent = 4;
  const double value = value_bytes / std::pow(1024.0, exponent);
  return json::format_fixed(value, value < 10.0 ? 1 : 0) + " " + std::string(kUnits[exponent]);
}

}  // namespace halvo::cleanup
