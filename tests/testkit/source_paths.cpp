/*
 * Finds the build and source folders at run time and keeps each after its first successful lookup.
 * An environment variable wins; otherwise the build folder follows from the running binary's own
 * path, and the source folder from the CMake cache in that build folder.
 */
#include "testkit/source_paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace halvo::test {
namespace {

namespace fs = std::filesystem;

std::string from_env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset, so the fallback applies.
  return (v && *v) ? std::string(v) : std::string();
}

// The build folder holding this binary: <build>/bin/<binary>.
std::string own_build_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot tell the build folder: /proc/self/exe: " + ec.message());
  // /b/bin/tests gives /b/bin, then /b.
  return exe.parent_path().parent_path().string();
}

}  // namespace

std::string configured_source_dir(const std::string& build) {
  std::ifstream cache(fs::path(build) / "CMakeCache.txt");
  const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(cache, line);) {
    // The key must start the line. A cache that cannot be opened yields no lines and ends in the
    // throw below.
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  }
  throw std::runtime_error("cannot tell the source folder: no " + key + " in " + build + "/CMakeCache.txt");
}

const std::string& binary_dir() {
  // Set once, so later changes of the variable go unseen; a lookup that throws is tried again at
  // the next call.
  static const std::string dir = [] {
    std::string d = from_env("HALVO_BINARY_DIR");
    return d.empty() ? own_build_dir() : d;
  }();
  return dir;
}

const std::string& source_dir() {
  static const std::string dir = [] {
    std::string d = from_env("HALVO_SOURCE_DIR");
    return d.empty() ? configured_source_dir(binary_dir()) : d;
  }();
  return dir;
}

}  // namespace halvo::test
