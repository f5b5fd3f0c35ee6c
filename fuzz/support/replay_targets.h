// The fuzz targets the replay program holds, each by its name (the file
// fuzz/<name>_fuzz.cpp): its entry points under the names the build gave them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvo::fuzz {

struct ReplayTarget {
  const char* name;
  int (*one)(const std::uint8_t* data, std::size_t size);  // LLVMFuzzerTestOneInput
  int (*init)(int* argc, char*** argv);                     // LLVMFuzzerInitialize, or null
};

extern const std::vector<ReplayTarget> replay_targets;

}  // namespace halvo::fuzz
