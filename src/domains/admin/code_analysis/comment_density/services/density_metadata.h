#pragma once
// The metadata of a finished run.
#include <cstdint>

#include "domains/admin/code_analysis/comment_density/models/results.h"

namespace halvo::comment_density {

// start and end in whole seconds since the Unix epoch; files counts every
// record, errors those whose status is Error. A clock that went back gives a
// duration of 0. Nothing is cached, so no cache hit rate is reported (null).
AnalysisMetadata build_density_metadata(std::int64_t start, std::int64_t end, const AnalysisConfig& config,
                                        std::uint64_t files, std::uint64_t errors);

}  // namespace halvo::comment_density
