#include "support/json/uuid_codec.h"

namespace halvo::json {

Result<uuid::Uuid> read_uuid(const Value& v) {
  if (!v.is_string()) return fail(invalid_type_text(v, "a UUID string"));
  auto id = uuid::parse(v.get_ref<const std::string&>());
  if (!id) return fail(id.error().context("UUID parsing failed: "));
  return *id;
}

Value uuid_value(const uuid::Uuid& id) { return Value(id.to_string()); }

}  // namespace halvo::json
