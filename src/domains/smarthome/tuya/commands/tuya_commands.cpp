// The readers and writers of the records described in the header, compiled once here.
#include "domains/smarthome/tuya/commands/tuya_commands.h"

HALVO_JSON_RECORD_INSTANCE(halvo::tuya::TuyaHomeOverview);
