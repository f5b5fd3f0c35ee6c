// The readers and writers of the records described in the header, compiled once here.
#include "domains/logging/services/log_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::log::LogStoreConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::log::LogCollectorConfig);
HALVO_JSON_RECORD_INSTANCE(halvo::log::LogStats);
