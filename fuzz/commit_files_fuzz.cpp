// The commit composer's files: the scope configuration (`.commit-scopes.yml`
// and `.commit-scopes.json`) and the custom commit types file. The first byte
// picks the reader, the rest is the file. Whatever reads must be written back
// in the form a save writes and read back as the same value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "domains/admin/git/commit/core/commit_type_manager.h"
#include "domains/admin/git/commit/scopes/scope_config_yaml.h"

namespace {

namespace commit = halvo::commit;
namespace fs = std::filesystem;

void scope_yaml_round_trip(const commit::ScopeConfig& c) {
  std::string written = commit::write_scope_config_yaml(c);
  auto back = commit::parse_scope_config_yaml(written);
  if (!back) {
    fprintf(stderr, "written scope config does not read:\n%s\n%s\n", written.c_str(), back.error().text().c_str());
    std::abort();
  }
  if (!commit::same_scope_config(*back, c)) {
    fprintf(stderr, "written scope config reads back otherwise:\n%s\n", written.c_str());
    std::abort();
  }
}

// The process's own folder, in memory where the system has a folder for that (a save
// writes, syncs and renames a file for every input, which on a disk made each execution
// wait for it), removed when the process ends.
struct Folder {
  Folder() {
    std::error_code e;
    const fs::path base = fs::is_directory("/dev/shm", e) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                             : fs::temp_directory_path();
    path = base / ("halvo-fuzz-commit-" + std::to_string(getpid()));
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code e;
    fs::remove_all(path, e);
  }
  fs::path path;
};

const fs::path& folder() {
  static const Folder f;
  return f.path;
}

void commit_types(std::string_view text) {
  const fs::path file = folder() / ".halvo-commit-types.json", copy = folder() / "copy.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  (void)commit::load_all_commit_types(file);
  auto types = commit::load_custom_commit_types(file);
  if (!types) return;
  if (!commit::save_custom_commit_types(*types, copy)) std::abort();
  auto back = commit::load_custom_commit_types(copy);
  if (!back || *back != *types) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      if (auto c = commit::parse_scope_config_yaml(text)) scope_yaml_round_trip(*c);
      break;
    case 1:
      if (auto c = halvo::json::from_text<commit::ScopeConfig>(text)) scope_yaml_round_trip(*c);
      break;
    default:
      commit_types(text);
  }
  return 0;
}
