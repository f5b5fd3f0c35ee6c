// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/code_analysis/comment_density/models/analysis_config.h"

HALVO_JSON_RECORD_INSTANCE(halvo::comment_density::LanguageStandard);
HALVO_JSON_RECORD_INSTANCE(halvo::comment_density::AnalysisConfig);
