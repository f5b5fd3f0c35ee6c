// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/code_analysis/comment_density/models/requests.h"

HALVO_JSON_RECORD_INSTANCE(halvo::comment_density::AnalysisRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::comment_density::DirectoryAnalysisRequest);
