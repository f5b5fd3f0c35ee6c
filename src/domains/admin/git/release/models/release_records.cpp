// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/git/release/models/release_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::release::ReleaseConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::release::ReleaseResult);
HALVO_JSON_RECORD_INSTANCE(halvo::release::VersionFile);
HALVO_JSON_RECORD_INSTANCE(halvo::release::VersionInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::release::ChangeEntry);
HALVO_JSON_RECORD_INSTANCE(halvo::release::ReleaseStats);
