/*
 * Keeps the stored configuration in the user's config folder, reads configurations from paths the
 * user gives, and writes exports into the Documents folder. Both kinds of reading share one
 * size-capped reader followed by JSON parsing; both kinds of writing create their folder first and
 * then share one file writer. Each step returns at its first failure, with a prefix that tells
 * which step it was.
 */
#include "domains/admin/code_analysis/code_scalability/file_handlers/configuration_files.h"

#include <cctype>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "platform/files/atomic_file.h"
#include "platform/files/read_file.h"
#include "platform/paths/paths.h"
#include "platform/paths/path_argument.h"
#include "support/json/json.h"
#include "support/result.h"

namespace halvo::code_scalability {
namespace {

namespace fs = std::filesystem;

// A configuration is a few hundred bytes; anything far larger is no configuration.
constexpr std::uint64_t kMaxConfigurationBytes = 16u << 20;

// Only builds the path. Creating the folder is left to the writer, so loading and removing never
// leave an empty folder behind.
Result<fs::path> config_folder() {
  auto base = paths::config_dir();
  if (!base) return fail("Could not find config directory");
  return *base / "halvo" / "scalability";
}

// The text of a configuration file; the failure is the system's error text.
// Only regular files of sane size are read (a device or a pipe would never end).
Result<std::string> read_configuration_text(const fs::path& file) {
  HALVO_ASSIGN_OR_RETURN(auto text, files::read_file_bytes(file, kMaxConfigurationBytes));
  return text;
}

// Keeps the kind of the underlying error and joins `prefix` with the text of its cause.
Status write_text(const fs::path& file, std::string_view text, std::string_view prefix) {
  auto written = files::write_file_atomic_detailed(file, text);
  if (!written) return fail(written.error().kind(), fmt::format("{}{}", prefix, written.error().cause.text()));
  return {};
}

// Why `name` is not one plain file name, or nothing when it is.
std::optional<std::string> name_fault(std::string_view name) {
  // Goes first, so an empty name or one with a NUL is refused before the checks below.
  if (auto argument = paths::path_argument(name); !argument) return std::move(argument.error()).text();
  if (name == "." || name == "..") return "the file name may not name a folder";
  // Both separators are refused on every platform, so "a\b" fails even where a backslash is an
  // ordinary character.
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "the file name may not contain a folder part";
  // "C:x" holds no separator, yet on Windows joining it to a folder on another drive would discard
  // that folder. The cast is needed because isalpha is undefined for negative char values.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return "the file name may not carry a drive";
  return std::nullopt;
}

}  // namespace

Result<ScalabilityConfiguration> load_scalability_configuration_file() {
  HALVO_ASSIGN_OR_RETURN(auto folder, config_folder());
  const fs::path file = folder / "config.json";
  std::error_code ec;
  // Only absence gives the defaults, and a link whose target is gone counts as absent because
  // status follows links. A file that is there but cannot be read or parsed is an error, so
  // damaged settings are not passed off as defaults.
  if (!fs::exists(fs::status(file, ec))) return default_scalability_configuration();
  auto text = read_configuration_text(file);
  if (!text) return fail(text.error().context("Failed to read configuration: "));
  auto record = json::from_text<ScalabilityConfiguration>(*text);
  if (!record) return fail(record.error().context("Failed to parse configuration: "));
  return std::move(*record);
}

Status write_scalability_config_file(const ScalabilityConfiguration& configuration) {
  HALVO_ASSIGN_OR_RETURN(auto folder, config_folder());
  std::error_code ec;
  // A folder that already exists is no error and leaves `ec` clear.
  fs::create_directories(folder, ec);
  if (ec) return fail("Failed to create config directory: " + ec.message());
  return write_text(folder / "config.json", json::to_pretty_text(configuration), "Failed to write configuration: ");
}

Status remove_scalability_config_file() {
  HALVO_ASSIGN_OR_RETURN(auto folder, config_folder());
  const fs::path file = folder / "config.json";
  std::error_code ec;
  // Looks at the entry itself, unlike the load, so a link with a missing target is still found.
  // The removal then deletes the link, not what it points to.
  if (!fs::exists(fs::symlink_status(file, ec))) return {};
  fs::remove(file, ec);
  if (ec) return fail("Failed to remove configuration file: " + ec.message());
  return {};
}

Result<ScalabilityConfiguration> import_scalability_configuration(std::string_view file_path) {
  auto file = paths::path_argument(file_path);
  if (!file) return fail(file.error().context("Failed to read configuration file: "));
  auto text = read_configuration_text(*file);
  if (!text) return fail(text.error().context("Failed to read configuration file: "));
  auto record = json::from_text<ScalabilityConfiguration>(*text);
  if (!record) return fail(record.error().context("Failed to parse configuration: "));
  return std::move(*record);
}

Status write_scalability_export(std::string_view file_name, std::string_view text) {
  if (auto fault = name_fault(file_name)) return fail(fmt::format("Failed to write export file: {}", *fault));
  auto documents = paths::documents_dir();
  if (!documents) return fail("Could not find documents directory");
  const fs::path folder = *documents / "halvo" / "exports";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("Failed to create export directory: " + ec.message());
  // An earlier export of the same name is replaced.
  return write_text(folder / std::string(file_name), text, "Failed to write export file: ");
}

}  // namespace halvo::code_scalability
