// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/git/release/models/commit_config.h"

HALVO_JSON_RECORD_INSTANCE(halvo::release::CommitConfig);
