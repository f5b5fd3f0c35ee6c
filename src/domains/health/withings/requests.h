#pragma once
// The record arguments of the Withings link commands; each is read from an
// object (other keys skipped) or from the positional array of its fields.
#include <string>

#include "support/json/json.h"

namespace halvo::withings {

struct OAuthStateRequest {
  std::string state;
};

struct RegisterOAuthCallbackRequest {
  std::string scheme;
  std::string handler;
};

struct ShellOpenRequest {
  std::string url;
};

struct SyncDateRequest {
  std::string date;
};

}  // namespace halvo::withings

HALVO_JSON_EXTERN_RECORD_OF(halvo::withings, OAuthStateRequest, HALVO_FIELDS(state));

HALVO_JSON_EXTERN_RECORD_OF(halvo::withings, RegisterOAuthCallbackRequest, HALVO_FIELDS(scheme, handler));

HALVO_JSON_EXTERN_RECORD_OF(halvo::withings, ShellOpenRequest, HALVO_FIELDS(url));

HALVO_JSON_EXTERN_RECORD_OF(halvo::withings, SyncDateRequest, HALVO_FIELDS(date));
