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

template <>
struct halvo::json::Record<halvo::withings::OAuthStateRequest> {
  using T = halvo::withings::OAuthStateRequest;
  static constexpr std::string_view name = "OAuthStateRequest";
  static constexpr auto fields = std::make_tuple(field("state", &T::state));
};
HALVO_JSON_EXTERN_RECORD(halvo::withings::OAuthStateRequest);

template <>
struct halvo::json::Record<halvo::withings::RegisterOAuthCallbackRequest> {
  using T = halvo::withings::RegisterOAuthCallbackRequest;
  static constexpr std::string_view name = "RegisterOAuthCallbackRequest";
  static constexpr auto fields = std::make_tuple(field("scheme", &T::scheme), field("handler", &T::handler));
};
HALVO_JSON_EXTERN_RECORD(halvo::withings::RegisterOAuthCallbackRequest);

template <>
struct halvo::json::Record<halvo::withings::ShellOpenRequest> {
  using T = halvo::withings::ShellOpenRequest;
  static constexpr std::string_view name = "ShellOpenRequest";
  static constexpr auto fields = std::make_tuple(field("url", &T::url));
};
HALVO_JSON_EXTERN_RECORD(halvo::withings::ShellOpenRequest);

template <>
struct halvo::json::Record<halvo::withings::SyncDateRequest> {
  using T = halvo::withings::SyncDateRequest;
  static constexpr std::string_view name = "SyncDateRequest";
  static constexpr auto fields = std::make_tuple(field("date", &T::date));
};
HALVO_JSON_EXTERN_RECORD(halvo::withings::SyncDateRequest);
