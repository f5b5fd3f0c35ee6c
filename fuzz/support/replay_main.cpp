// Runs the entry point of the fuzz target named first once over every file given,
// or over every file of each folder given, in name order, without libFuzzer: the
// seeds of a target replayed in an ordinary build. A crash, an abort or a sanitizer's report ends
// the process with the input's name already printed; otherwise it exits 0 after
// saying how many inputs ran. An empty folder or a path that cannot be read is a
// failure, so that a target can never pass by replaying nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/support/replay_targets.h"

namespace {

namespace fs = std::filesystem;

bool inputs_of(const fs::path& p, std::vector<fs::path>& out) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(p, ec))
      if (e.is_regular_file(ec)) found.push_back(e.path());
    if (ec || found.empty()) {
      std::fprintf(stderr, "replay: %s: %s\n", p.c_str(), ec ? ec.message().c_str() : "no inputs");
      return false;
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return true;
  }
  if (fs::is_regular_file(p, ec)) {
    out.push_back(p);
    return true;
  }
  std::fprintf(stderr, "replay: %s: not a file or folder\n", p.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  const halvo::fuzz::ReplayTarget* target = nullptr;
  for (const auto& t : halvo::fuzz::replay_targets)
    if (std::string_view(t.name) == argv[1]) target = &t;
  if (!target) {
    std::fprintf(stderr, "replay: no fuzz target %s\n", argv[1]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i)
    if (!inputs_of(argv[i], inputs)) return 1;
  if (target->init) target->init(&argc, &argv);
  for (const auto& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "replay: %s: cannot be read\n", p.c_str());
      return 1;
    }
    // Named before it runs: a crash leaves its input on the last line.
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", p.c_str(), bytes.size());
    std::fflush(stderr);
    // A buffer of exactly the input's size, as libFuzzer gives it, so that a read past
    // its end is a sanitizer's report in a sanitized build.
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    target->one(data.get(), bytes.size());
  }
  std::printf("replay: %zu inputs ran\n", inputs.size());
  return 0;
}
