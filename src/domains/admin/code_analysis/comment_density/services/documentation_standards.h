#pragma once
// The built-in documentation standard of each language, the default
// configuration of a run and the rule that picks a language's recommended
// share of comment lines.
#include <string>
#include <string_view>

#include "domains/admin/code_analysis/comment_density/models/analysis_config.h"

namespace halvo::comment_density {

// The built-in standard (name compared in lower case); any other name gets a
// general standard of 12 % that carries the name as given. Always enabled.
LanguageStandard language_documentation_standard(std::string_view language);

// min_file_size 100, the twelve announced extensions, the 18 built-in
// standards (enabled) and custom standards switched off.
AnalysisConfig default_analysis_config();

// The first enabled custom standard named exactly `language` when custom
// standards are switched on, else the built-in one.
double recommended_coverage_for(std::string_view language, const AnalysisConfig& config);

}  // namespace halvo::comment_density
