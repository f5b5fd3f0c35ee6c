#pragma once
// The resilience and cardiovascular-age histories read back from the stored days.
#include <memory>
#include <optional>
#include <string>

#include "domains/health/oura/records/oura_records.h"
#include "platform/http/http.h"
#include "support/json/json.h"

namespace halvo::oura {

// The record of one row's `resilience`; none when the row has no such member. Members that
// do not read become none.
std::optional<DailyResilienceRecord> resilience_record_from_row(const json::Value& row);

// The answers as JSON array texts, or the error texts the front end shows.
Result<std::string> resilience_history(std::shared_ptr<http::Client> client, const std::string& start,
                                       const std::string& end);
Result<std::string> vascular_history(std::shared_ptr<http::Client> client, const std::string& start,
                                     const std::string& end);

}  // namespace halvo::oura
