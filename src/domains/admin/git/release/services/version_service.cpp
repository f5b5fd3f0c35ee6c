/*
 * Reads the current version from the project's files and computes the next one as text.
 * calculate_new_version checks the whole version against the semver pattern and then hands it to
 * the function for the release type; the numeric bumps split at the dots, raise one number and put
 * the text together again. bump_version_text is a looser variant that skips that check. The
 * readers share read_text_file, and read_current_version combines two of them into the VersionInfo
 * a release starts from.
 */
#include "domains/admin/git/release/services/version_service.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "domains/admin/git/shared/git_operations.h"
#include "platform/files/read_file.h"
#include "support/regex.h"
#include "support/result.h"
#include "support/text/quoted_start.h"
#include "support/text/text.h"

namespace halvo::release {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxNumber = UINT32_MAX;

Result<std::uint64_t> number(std::string_view part) { return git::parse_count(part, kMaxNumber); }

Result<std::uint64_t> successor(std::uint64_t n) {
  // 4294967294 can still be raised, 4294967295 cannot, so a bump never yields a number above the
  // limit.
  if (n >= kMaxNumber) return fail("Version number " + std::to_string(n) + " cannot be raised");
  return n + 1;
}

// The "-" tail of the third part, kept by every strict bump.
std::string dash_tail(const std::string& third) {
  auto dash = third.find('-');
  return dash == std::string::npos ? std::string() : third.substr(dash);
}

Result<std::vector<std::string>> three_parts(std::string_view version, std::string_view too_few) {
  auto parts = text::split(version, ".");
  if (parts.size() < 3) return fail(std::string(too_few));
  return parts;
}

}  // namespace

// The expressions here are compiled once for the process, not once per call.
Result<bool> is_valid_semver(std::string_view version) {
  // Anchored at both ends, so v1.2.3 and 1.2 are refused, while 1.2.3-beta.1+5 passes.
  static const auto pattern = regex::Regex::compile(
      R"(^\d+\.\d+\.\d+(-[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?(\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?$)");
  HALVO_TRY(pattern);
  return pattern->is_match(version);
}

Result<std::string> bump_patch(std::string_view version) {
  HALVO_ASSIGN_OR_RETURN(auto parts, three_parts(version, "Invalid version format for patch bump"));
  const auto& third = parts[2];
  HALVO_ASSIGN_OR_RETURN(auto major, number(parts[0]));
  HALVO_ASSIGN_OR_RETURN(auto minor, number(parts[1]));
  // Cuts off the dash tail before parsing: 1.4.9-rc becomes 1.4.10-rc. Without a dash, find gives
  // npos and substr takes the whole part.
  HALVO_ASSIGN_OR_RETURN(auto patch, number(std::string_view(third).substr(0, third.find('-'))));
  HALVO_ASSIGN_OR_RETURN(auto next, successor(patch));
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(next) + dash_tail(third);
}

Result<std::string> bump_minor(std::string_view version) {
  HALVO_ASSIGN_OR_RETURN(auto parts, three_parts(version, "Invalid version format for minor bump"));
  HALVO_ASSIGN_OR_RETURN(auto major, number(parts[0]));
  HALVO_ASSIGN_OR_RETURN(auto minor, number(parts[1]));
  HALVO_ASSIGN_OR_RETURN(auto next, successor(minor));
  // The old patch number is dropped unparsed and just its tail is kept: 1.4.9-rc becomes 1.5.0-rc.
  return std::to_string(major) + "." + std::to_string(next) + ".0" + dash_tail(parts[2]);
}

Result<std::string> bump_major(std::string_view version) {
  HALVO_ASSIGN_OR_RETURN(auto parts, three_parts(version, "Invalid version format for major bump"));
  HALVO_ASSIGN_OR_RETURN(auto major, number(parts[0]));
  HALVO_ASSIGN_OR_RETURN(auto next, successor(major));
  return std::to_string(next) + ".0.0" + dash_tail(parts[2]);
}

Result<std::string> make_pre_release_version(std::string_view version, const time::Clock& clock) {
  HALVO_ASSIGN_OR_RETURN(auto since, time::since_unix_epoch(clock.now()));
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // The numbers stay as they are and an earlier tail is replaced: 1.4.2-beta at second 1700000000
  // becomes 1.4.2-pre.1700000000, which the semver pattern accepts.
  return std::string(version.substr(0, version.find('-'))) + "-pre." + std::to_string(seconds);
}

Result<std::string> bump_version_text(std::string_view version, BumpPart part) {
  HALVO_ASSIGN_OR_RETURN(auto parts, three_parts(version, "Invalid version format"));
  auto raised = [&](std::size_t i) {
    auto n = number(parts[i]);
    // A part that is no number counts as 0, so a minor bump of 1.x.3 gives 1.1.0 where bump_minor
    // would fail.
    return successor(n ? *n : 0);
  };
  switch (part) {
    case BumpPart::major: {
      HALVO_ASSIGN_OR_RETURN(auto n, raised(0));
      return std::to_string(n) + ".0.0";
    }
    case BumpPart::minor: {
      HALVO_ASSIGN_OR_RETURN(auto n, raised(1));
      return parts[0] + "." + std::to_string(n) + ".0";
    }
    case BumpPart::patch: {
      HALVO_ASSIGN_OR_RETURN(auto n, raised(2));
      return parts[0] + "." + parts[1] + "." + std::to_string(n);
    }
  }
  return fail("Invalid version format");
}

Result<std::string> calculate_new_version(ReleaseType type, std::string_view current, const time::Clock& clock) {
  HALVO_ASSIGN_OR_RETURN(auto valid, is_valid_semver(current));
  if (!valid) return fail("Invalid version format");
  switch (type) {
    case ReleaseType::Patch:
      return bump_patch(current);
    case ReleaseType::Minor:
      return bump_minor(current);
    case ReleaseType::Major:
      return bump_major(current);
    case ReleaseType::PreRelease:
      return make_pre_release_version(current, clock);
    case ReleaseType::Custom:
      return std::string(current);
  }
  return std::string(current);
}

Result<std::string> read_text_file(const std::string& path) {
  HALVO_ASSIGN_OR_RETURN(auto bytes, files::read_file_bytes(path));
  if (!text::is_valid_utf8(bytes)) return fail("stream did not contain valid UTF-8");
  return bytes;
}

Result<std::string> read_package_json_version(const std::string& path) {
  HALVO_ASSIGN_OR_RETURN(auto content, read_text_file(path));
  HALVO_ASSIGN_OR_RETURN(auto doc, json::parse(content));
  if (doc.is_object()) {
    auto it = doc.find("version");
    if (it != doc.end() && it->is_string()) return it->get<std::string>();
  }
  return fail("Version not found in " + text::quoted_start(path));
}

Result<std::string> read_cargo_toml_version(const std::string& path) {
  HALVO_ASSIGN_OR_RETURN(auto content, read_text_file(path));
  // span holds start and end offsets, while substr takes a length: 20 and 25 give five characters.
  if (auto span = find_cargo_version(content)) return content.substr(span->first, span->second - span->first);
  return fail("Version not found in " + text::quoted_start(path));
}

// Tries the first version that follows a [package] header, across lines, and if none is found the
// first one anywhere in the text. The offsets bound the text between the quotes, so a caller can
// cut it out without them.
std::optional<std::pair<std::size_t, std::size_t>> find_cargo_version(std::string_view content) {
  static const std::array<regex::Regex, 2> patterns{regex::Regex::must(R"(\[package\][\s\S]*?version\s*=\s*"([^"]+))"),
                                                    regex::Regex::must(R"(version\s*=\s*"([^"]+))")};
  for (const auto& pattern : patterns)
    if (auto m = pattern.find(content)) return m->span(1);
  return std::nullopt;
}

Result<std::string> read_version_txt(const std::string& path) {
  HALVO_ASSIGN_OR_RETURN(auto content, read_text_file(path));
  // Trimming keeps a final newline out of the version. An empty file gives an empty text, not a
  // failure.
  return std::string(text::trim(content));
}

// package.json wins: if it says 1.2.0 and version.txt says 1.1.0, the current version is 1.2.0 and
// both files are listed for the update. A file that is missing or cannot be read is left out of
// the list, and so is not rewritten later.
Result<VersionInfo> read_current_version() {
  VersionInfo info;
  std::error_code ec;
  if (fs::exists("../package.json", ec))
    if (auto v = read_package_json_version("../package.json")) {
      info.files_to_update.push_back({"package.json", *v, *v, VersionFileType::PackageJson, false});
      info.current_version = *v;
    }
  if (fs::exists("../version.txt", ec))
    if (auto v = read_version_txt("../version.txt")) {
      info.files_to_update.push_back({"version.txt", *v, *v, VersionFileType::VersionTxt, false});
      if (info.current_version.empty()) info.current_version = *v;
    }
  // With no version found, the empty text fails the pattern, giving is_valid false rather than a
  // failure.
  HALVO_ASSIGN_OR_RETURN(auto valid, is_valid_semver(info.current_version));
  info.is_valid = valid;
  info.new_version = info.current_version;
  info.release_type = ReleaseType::Patch;
  return info;
}

}  // namespace halvo::release
