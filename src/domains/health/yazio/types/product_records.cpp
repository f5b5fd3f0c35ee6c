// The readers and writers of the records described in the header, compiled once here.
#include "domains/health/yazio/types/product_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::yazio::Nutrients);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::Product);
