// The readers and writers of the records described in the header, compiled once here.
#include "domains/health/yazio/types/consumed_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::yazio::UserConsumedItem);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::UserConsumedItemsResponse);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::Serving);
