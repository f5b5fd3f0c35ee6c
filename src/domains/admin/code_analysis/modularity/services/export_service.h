#pragma once
// The JSON report of a finished analysis, below the working directory.
#include <string>

#include "domains/admin/code_analysis/modularity/models/results.h"
#include "support/result.h"
#include "support/time/clock.h"

namespace halvo::modularity {

// Writes `results` pretty-printed to "reports/modularity_analysis_<UTC
// %Y%m%d_%H%M%S>.json" (folder created when missing) and gives that path. A
// name another export took in the same second gets "_2", "_3", ... before
// ".json": a report is never overwritten. Errors are the system's texts. The
// time in the name is `clock`'s.
Result<std::string> export_modularity_report(const ModularityResult& results, const time::Clock& clock);

}  // namespace halvo::modularity
