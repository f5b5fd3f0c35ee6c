#pragma once
// UUID members of records: read from a JSON string in any of the forms
// uuid::parse takes ("UUID parsing failed: " + the parser's reason when it does
// not parse), written as the 36-character lower-case hyphenated text.
#include "support/json/json.h"
#include "support/uuid.h"

namespace halvo::json {

Result<uuid::Uuid> read_uuid(const Value& v);
Value uuid_value(const uuid::Uuid& id);

template <>
struct Codec<uuid::Uuid> : ValueCodec<uuid::Uuid, read_uuid, uuid_value> {};

}  // namespace halvo::json
