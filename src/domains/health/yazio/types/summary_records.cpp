// The readers and writers of the records described in the header, compiled once here.
#include "domains/health/yazio/types/summary_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::yazio::BasicNutrients);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::Meal);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::Meals);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::Units);
HALVO_JSON_RECORD_INSTANCE(halvo::yazio::UserDailySummary);
