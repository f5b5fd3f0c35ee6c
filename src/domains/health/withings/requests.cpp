// The readers and writers of the records described in the header, compiled once here.
#include "domains/health/withings/requests.h"

HALVO_JSON_RECORD_INSTANCE(halvo::withings::OAuthStateRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::withings::RegisterOAuthCallbackRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::withings::ShellOpenRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::withings::SyncDateRequest);
