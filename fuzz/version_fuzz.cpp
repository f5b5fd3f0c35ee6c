// Version strings and version files: the format check, the strict and text
// bumps, the pre-release stamp, and the readers of package.json, Cargo.toml and
// version.txt (the input written as each file). No crash; a Cargo.toml version
// span lies inside the text, and a strict bump of a valid version is valid.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "domains/admin/scripts/git/release/services/version_service.h"

namespace {

namespace fs = std::filesystem;

std::string write_file(const char* name, std::string_view text) {
  static const fs::path folder = [] {
    auto p = fs::temp_directory_path() / ("halvo-fuzz-version-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  fs::path file = folder / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return file.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace release = halvo::release;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const halvo::time::TestClock clock;

  auto valid = release::is_valid_semver(text);
  for (auto bump : {release::bump_patch, release::bump_minor, release::bump_major}) {
    auto next = bump(text);
    if (next && valid && *valid) {
      auto still = release::is_valid_semver(*next);
      if (!still || !*still) std::abort();
    }
  }
  for (auto part : {release::BumpPart::major, release::BumpPart::minor, release::BumpPart::patch})
    (void)release::bump_version_text(text, part);
  (void)release::make_pre_release_version(text, clock);
  for (auto type : {release::ReleaseType::Patch, release::ReleaseType::Minor, release::ReleaseType::Major,
                    release::ReleaseType::PreRelease})
    (void)release::calculate_new_version(type, text, clock);

  if (auto span = release::find_cargo_version(text))
    if (span->first > span->second || span->second > text.size()) std::abort();
  (void)release::read_package_json_version(write_file("package.json", text));
  (void)release::read_cargo_toml_version(write_file("Cargo.toml", text));
  (void)release::read_version_txt(write_file("version.txt", text));
  return 0;
}
