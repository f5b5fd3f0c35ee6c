// The readers and writers of the records described in the header, compiled once here.
#include "domains/health/yazio/types/goals_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::yazio::UserGoals);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::Goals);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::User);
