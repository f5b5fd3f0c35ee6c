#pragma once
// Semantic versions of the developed project: the format check, the strict
// bumps of the release flow, the lenient text bumps of the version screen,
// the pre-release stamp, and the current version read from the project's
// version files ("../package.json" and "../version.txt", relative to the
// back-end folder the application runs in).
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "domains/admin/git/release/models/release_records.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::release {

// Three dot-separated numbers, an optional "-" pre-release and "+" build part.
Result<bool> is_valid_semver(std::string_view version);

// Strict bumps: the numbers are read as unsigned 32-bit decimals and a bad
// one fails with the integer reader's text; the "-" tail of the third part
// is kept. Fewer than three parts: "Invalid version format for patch bump"
// (minor, major). A number of 4294967295 has no successor: "Version number
// 4294967295 cannot be raised".
Result<std::string> bump_patch(std::string_view version);
Result<std::string> bump_minor(std::string_view version);
Result<std::string> bump_major(std::string_view version);
// The version before its first "-", then "-pre." and the seconds since 1970.
Result<std::string> make_pre_release_version(std::string_view version, const time::Clock& clock);

// Text bumps: a part that is no plain number counts as 0; fewer than three
// parts fail with "Invalid version format".
enum class BumpPart { major, minor, patch };
Result<std::string> bump_version_text(std::string_view version, BumpPart part);

// The next version for a release type, after the format check ("Invalid
// version format" for a text that fails it).
Result<std::string> calculate_new_version(ReleaseType type, std::string_view current, const time::Clock& clock);

// Version file readers; failures carry the file-system or JSON reader's
// text, or "Version not found in PATH".
Result<std::string> read_package_json_version(const std::string& path);
Result<std::string> read_cargo_toml_version(const std::string& path);
Result<std::string> read_version_txt(const std::string& path);

// Where the version of a Cargo.toml text stands (the byte span between the
// quotes): the first version assignment after a [package] header, else the
// first one anywhere; none when there is none.
std::optional<std::pair<std::size_t, std::size_t>> find_cargo_version(std::string_view content);

// The whole file as UTF-8 text; failures carry the system's text.
Result<std::string> read_text_file(const std::string& path);

// The current version from ../package.json, else ../version.txt.
Result<VersionInfo> read_current_version();

}  // namespace halvo::release
