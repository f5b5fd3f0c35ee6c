#pragma once
// A project folder for scalability runs: the working directory is its
// subfolder "app", so the project root is the folder itself.
#include <filesystem>
#include <string>

#include "testkit/scoped_cwd.h"
#include "support/json/value.h"
#include "testkit/temp.h"

namespace halvo::code_scalability::testing {

namespace fs = std::filesystem;

class ScalabilityProject {
 public:
  fs::path root() const { return dir_.path(); }
  fs::path write(const std::string& rel, const std::string& content) const { return dir_.write(rel, content); }
  // The root as the target resolution gives it (canonical, "/" separators).
  std::string root_text() const { return fs::canonical(dir_.path()).string(); }

 private:
  test::TempDir dir_{"halvo-scal"};
  test::ScopedCwd cwd_{app_folder(dir_)};

  static fs::path app_folder(const test::TempDir& dir) {
    fs::create_directories(dir / "app");
    return dir / "app";
  }
};

// Parsed event payloads.
inline std::vector<json::Value> parsed(const std::vector<std::string>& payloads) {
  std::vector<json::Value> out;
  for (const auto& p : payloads) out.push_back(json::Value::parse(p));
  return out;
}

}  // namespace halvo::code_scalability::testing
