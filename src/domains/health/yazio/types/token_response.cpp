// The readers and writers of the records described in the header, compiled once here.
#include "domains/health/yazio/types/token_response.h"

HALVO_JSON_RECORD_INSTANCE(halvo::yazio::TokenResponse);
