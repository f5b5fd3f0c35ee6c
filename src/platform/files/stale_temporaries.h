#pragma once
// Temporary files that an interrupted atomic write left beside its target
// (".<name>.tmp-<pid>-<n>", see atomic_file.h). They may hold what the target
// holds (tokens, settings) and nothing else ever removes them.
#include <cstddef>
#include <filesystem>

namespace halvo::files {

// Removes the temporary files of `target` whose writing process no longer
// runs; those of a live process (this one included) are left alone, as that
// write may still be going on. Returns how many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace halvo::files
