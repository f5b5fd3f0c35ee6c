#pragma once
// The command listing pinned in tests/fixtures/command_listing, the one the
// front end reads: what the tests count the registry against, so that no test
// keeps a number of commands of its own. scripts/pin-commands writes both
// listings anew from the built program.
#include <cstddef>
#include <filesystem>

namespace halvo::test {

// The folder of the pinned listings: commands.json (`halvo commands --json`)
// and commands.txt (`halvo commands`).
std::filesystem::path pinned_listing_dir();

struct PinnedCommandCounts {
  std::size_t all = 0;
  std::size_t async = 0;
  std::size_t sync = 0;
};

// The commands of the pinned JSON listing, all of them and by mode; throws
// std::runtime_error when the file cannot be read.
PinnedCommandCounts pinned_command_counts();

}  // namespace halvo::test
