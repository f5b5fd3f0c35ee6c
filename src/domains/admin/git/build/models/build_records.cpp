// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/git/build/models/build_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::build::BuildConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::build::BuildRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::build::FileCopyResult);
HALVO_JSON_RECORD_INSTANCE(halvo::build::PostBuildResult);
HALVO_JSON_RECORD_INSTANCE(halvo::build::BuildStatus);
HALVO_JSON_RECORD_INSTANCE(halvo::build::BuildPlatform);
HALVO_JSON_RECORD_INSTANCE(halvo::build::UpdaterPlatformEntry);
HALVO_JSON_RECORD_INSTANCE(halvo::build::UpdaterManifest);
