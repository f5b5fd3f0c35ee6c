// The readers and writers of the records described in the header, compiled once here.
#include "domains/logging/commands/log_records.h"

HALVO_JSON_RECORD_INSTANCE(halvo::log::ScopeFilter);
HALVO_JSON_RECORD_INSTANCE(halvo::log::LogFilter);
HALVO_JSON_RECORD_INSTANCE(halvo::log::GetLogsRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::log::ClearLogsRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::log::ExportLogsRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::log::UpdateConfigRequest);
HALVO_JSON_RECORD_INSTANCE(halvo::log::GetLogsResponse);
HALVO_JSON_RECORD_INSTANCE(halvo::log::LogStatsResponse);
HALVO_JSON_RECORD_INSTANCE(halvo::log::ClearLogsResponse);
HALVO_JSON_RECORD_INSTANCE(halvo::log::ExportLogsResponse);
HALVO_JSON_RECORD_INSTANCE(halvo::log::ConfigUpdateResponse);
