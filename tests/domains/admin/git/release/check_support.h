#pragma once
// Helpers for the pre-release check tests: a fresh log store to read the
// checks' lines from, and small fixture writers.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "domains/logging/services/log_store.h"

namespace halvo::release::testing {

// Installs an empty log store for the test's lifetime.
class CapturedLog {
 public:
  CapturedLog() { log::install_log_store(log::LogStore{}); }
  ~CapturedLog() { log::install_log_store(std::nullopt); }
  // Messages of the held entries with that module, oldest first.
  std::vector<std::string> messages(const std::string& module = "release-validation") const {
    std::vector<std::string> out;
    auto store = log::clone_log_store_handle();
    if (!store) return out;
    auto entries = store->snapshot();
    if (!entries) return out;
    for (const auto& e : *entries)
      if (e->scope.module == module) out.push_back(e->message);
    return out;
  }
  bool has(const std::string& message, const std::string& module = "release-validation") const {
    for (const auto& m : messages(module))
      if (m == message) return true;
    return false;
  }
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace halvo::release::testing
