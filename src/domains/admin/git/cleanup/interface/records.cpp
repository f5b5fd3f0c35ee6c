// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/git/cleanup/interface/records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::CleanupStepResult);
HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::CleanupAnalysis);
HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::CleanupValidation);
HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::WorkingDirectoryChanges);
HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::WorkingDirectoryStatus);
HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::CleanupGitInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::cleanup::CleanupResult);
