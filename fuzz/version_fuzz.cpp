// Version strings and version files: the format check, the strict and text
// bumps, the pre-release stamp, and the readers of package.json, Cargo.toml and
// version.txt (the input written as each file). No crash; a Cargo.toml version
// span lies inside the text, and a strict bump of a valid version without build
// metadata is valid.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "domains/admin/git/release/services/version_service.h"

namespace {

namespace fs = std::filesystem;

// A file the readers open by its path, rewritten for each input. It lives in memory (a
// memfd, made once, named through /proc/self/fd): a file on disk truncated and written
// anew for every input made each execution wait for the disk. Where no memfd can be made,
// a file in a temporary folder.
class InputFile {
 public:
  explicit InputFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ >= 0) {
      path_ = "/proc/self/fd/" + std::to_string(fd_);
    } else {
      auto folder = fs::temp_directory_path() / ("halvo-fuzz-version-" + std::to_string(getpid()));
      fs::create_directories(folder);
      path_ = (folder / name).string();
    }
  }

  const std::string& write(std::string_view text) const {
    if (fd_ < 0) {
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      return path_;
    }
    if (ftruncate(fd_, 0) != 0) std::abort();
    for (std::size_t done = 0; done < text.size();) {
      const auto n = pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace release = halvo::release;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const halvo::time::TestClock clock;

  auto valid = release::is_valid_semver(text);
  for (auto bump : {release::bump_patch, release::bump_minor, release::bump_major}) {
    auto next = bump(text);
    // The bumps keep part 3 from its first "-" on, so a build tag holding one
    // ("1.2.3+b-1" becomes "1.3.0-1", "1.2.3+-" becomes "1.3.0-") is no longer
    // build metadata: only versions without one must stay valid.
    if (next && valid && *valid && text.find('+') == std::string_view::npos) {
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
  static const InputFile package_json("package.json"), cargo_toml("Cargo.toml"), version_txt("version.txt");
  (void)release::read_package_json_version(package_json.write(text));
  (void)release::read_cargo_toml_version(cargo_toml.write(text));
  (void)release::read_version_txt(version_txt.write(text));
  return 0;
}
