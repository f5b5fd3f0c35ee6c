// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/git/release/models/git_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::release::CommitInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::release::GitStatus);
HALVO_JSON_RECORD_INSTANCE(halvo::release::GitOperationResult);
HALVO_JSON_RECORD_INSTANCE(halvo::release::ChangedFile);
