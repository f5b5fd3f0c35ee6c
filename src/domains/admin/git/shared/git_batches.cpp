/*
 * Cuts a list greedily in one pass, closing a run when the next item would break a limit; the
 * spans point into `items`, which must outlive them unchanged.
 */
#include "domains/admin/git/shared/git_batches.h"

namespace halvo::git {

std::vector<std::span<const std::string>> argument_batches(const std::vector<std::string>& items,
                                                           std::size_t max_names, std::size_t max_bytes) {
  // With zero, `full` would hold even for an empty run and push empty spans.
  if (max_names == 0) max_names = 1;
  std::vector<std::span<const std::string>> batches;
  const std::span<const std::string> all(items);
  std::size_t begin = 0, bytes = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t size = items[i].size() + 1;
    // With max_bytes 10, three names of 4 bytes count 5 each: two fill a run, the third opens
    // another. `i > begin` lets an oversized item stand alone.
    const bool full = i - begin >= max_names || (i > begin && bytes + size > max_bytes);
    if (full) {
      batches.push_back(all.subspan(begin, i - begin));
      begin = i;
      bytes = 0;
    }
    bytes += size;
  }
  if (begin < items.size()) batches.push_back(all.subspan(begin));
  return batches;
}

}  // namespace halvo::git
