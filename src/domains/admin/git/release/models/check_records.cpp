// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/git/release/models/check_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::release::ValidationIssue);
HALVO_JSON_RECORD_INSTANCE(halvo::release::ValidationResult);
HALVO_JSON_RECORD_INSTANCE(halvo::release::PreReleaseChecks);
