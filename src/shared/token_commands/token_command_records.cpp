// The readers and writers of the records described in the header, compiled once here.
#include "shared/token_commands/token_command_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::token_commands::ProviderParam);
HALVO_JSON_RECORD_INSTANCE(halvo::token_commands::StoreTokensRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::token_commands::UpdateProviderConfigRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::token_commands::TokenStatusResponse);
