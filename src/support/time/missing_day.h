#pragma once
// RFC 3339 reading for the readers whose failure table tells a day that its
// month lacks (2024-02-30, 2023-02-29) apart from a field beyond its range:
// as parse_rfc3339 (parse.h), except that such a day is "no possible date
// and time matching input" rather than "input is out of range". Month 13,
// day 32, hour 24 and the like stay "input is out of range".
#include <string_view>

#include "support/result.h"
#include "support/time/types.h"

namespace halvo::time {

Result<OffsetDateTime> parse_rfc3339_telling_missing_days(std::string_view text);

}  // namespace halvo::time
