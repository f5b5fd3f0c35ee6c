// The readers and writers of the records described in the header, compiled once here.
#include "domains/smarthome/switchbot/command/switchbot_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::switchbot::SwitchBotDevice);
HALVO_JSON_RECORD_INSTANCE(halvo::switchbot::SwitchBotDevicesBody);
HALVO_JSON_RECORD_INSTANCE(halvo::switchbot::SwitchBotDeviceStatus);
