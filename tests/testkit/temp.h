#pragma once
// Temporary folders and scoped environment overrides for tests.
//
//   halvo::test::TempDir dir;                       // removed with everything in it at scope end
//   halvo::test::ScopedEnv env("HALVO_FOO", "bar"); // restored at scope end
//   halvo::test::ScopedDataDirs dirs;               // HALVO_DATA_DIR and friends -> fresh folders
//
// ScopedEnv changes the real process environment (setenv), so set it up before a
// test starts threads that read the environment.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvo::test {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "halvo-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

  // Writes a file below the folder (parents created) and gives its path.
  std::filesystem::path write(const std::string& rel, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// Reads a whole file; throws when it cannot be read.
std::string read_file(const std::filesystem::path& p);

// Sets (or, with nullopt, unsets) one variable for the scope; restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Points every data-folder variable of the application at fresh subfolders of a
// temporary folder: data/, local/, roaming/, documents/, cache/, runtime/, config/ (the
// variables src/platform/paths reads).
class ScopedDataDirs {
 public:
  ScopedDataDirs();
  ~ScopedDataDirs();

  const TempDir& root() const { return root_; }
  std::filesystem::path data() const { return root_ / "data"; }
  std::filesystem::path local() const { return root_ / "local"; }
  std::filesystem::path roaming() const { return root_ / "roaming"; }
  std::filesystem::path documents() const { return root_ / "documents"; }
  std::filesystem::path cache() const { return root_ / "cache"; }
  std::filesystem::path runtime() const { return root_ / "runtime"; }
  std::filesystem::path config() const { return root_ / "config"; }

  // The variables set, in order.
  static const std::vector<std::string>& variables();

 private:
  TempDir root_;
  std::vector<std::unique_ptr<ScopedEnv>> envs_;
};

}  // namespace halvo::test
