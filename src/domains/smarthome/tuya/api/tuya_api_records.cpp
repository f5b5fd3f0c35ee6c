// The readers and writers of the records described in the header, compiled once here.
#include "domains/smarthome/tuya/api/tuya_api_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::tuya::TuyaConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::tuya::TuyaTokenResponse);
