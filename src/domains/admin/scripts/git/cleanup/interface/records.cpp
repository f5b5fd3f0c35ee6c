// The readers and writers of the records described in the header, compiled once here.
#include "domains/admin/scripts/git/cleanup/interface/records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::git::cleanup::CleanupStepResult);
HALVO_JSON_RECORD_INSTANCE(halvo::git::cleanup::CleanupAnalysis);
HALVO_JSON_RECORD_INSTANCE(halvo::git::cleanup::CleanupValidation);
HALVO_JSON_RECORD_INSTANCE(halvo::git::cleanup::WorkingDirectoryChanges);
HALVO_JSON_RECORD_INSTANCE(halvo::git::cleanup::WorkingDirectoryStatus);
HALVO_JSON_RECORD_INSTANCE(halvo::git::cleanup::CleanupGitInfo);
HALVO_JSON_RECORD_INSTANCE(halvo::git::cleanup::CleanupResult);
