// The readers and writers of the records described in the header, compiled once here.
#include "shared/token_commands/token_command_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::oauth::ProviderParam);
HALVO_JSON_RECORD_INSTANCE(halvo::oauth::StoreTokensRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::oauth::UpdateProviderConfigRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::oauth::TokenStatusResponse);
