#pragma once
// Work that git does for many names in one process (`git tag -d`, `git push
// --delete`, `git rm --cached`, `git ls-files`) goes in batches: a few hundred
// names per run, and never more argument bytes than a command line carries
// comfortably, so one run per name is never needed and no run is refused by
// the system for its length.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace halvo::git {

inline constexpr std::size_t kBatchNames = 500;
inline constexpr std::size_t kBatchBytes = 128 * 1024;

// `items` cut into consecutive runs of at most `max_names` items whose
// lengths (each counted with one byte more for its terminator) add up to at
// most `max_bytes`; an item longer than that alone is a run of its own.
// Empty for no items.
std::vector<std::span<const std::string>> argument_batches(const std::vector<std::string>& items,
                                                           std::size_t max_names = kBatchNames,
                                                           std::size_t max_bytes = kBatchBytes);

}  // namespace halvo::git
