/*
 * Converts roadmap items between their typed form and JSON. The id and timestamps use the field
 * functions here, which the record description in the header refers to, and the insert and update
 * rows are that same form with keys removed.
 */
#include "domains/admin/roadmap/roadmap_item.h"

#include "support/json/without.h"
#include "support/result.h"
#include "support/time/format.h"
#include "support/time/parse.h"

namespace halvo::roadmap {

Result<uuid::Uuid> read_item_id(const json::Value& v) {
  // The type check must precede get_ref, which requires a string.
  if (!v.is_string()) return fail(json::invalid_type_text(v, "UUID"));
  auto id = uuid::parse(v.get_ref<const std::string&>());
  if (!id) return fail(id.error().context("UUID parsing failed: "));
  return *id;
}

json::Value item_id_value(const uuid::Uuid& id) { return json::Value(id.to_string()); }

Result<time::Instant> read_item_instant(const json::Value& v) {
  if (!v.is_string()) return fail(json::invalid_type_text(v, "a formatted date and time string"));
  HALVO_ASSIGN_OR_RETURN(auto t, time::parse_rfc3339(v.get_ref<const std::string&>()));
  // Only the instant is kept, not the offset: "2024-01-01T02:00:00+02:00" is written back as
  // midnight UTC.
  return t.instant;
}

json::Value item_instant_value(const time::Instant& t) { return json::Value(time::to_rfc3339_z(t)); }

Result<RoadmapItem> read_roadmap_item(const json::Value& v) { return json::from_value<RoadmapItem>(v); }

std::string write_roadmap_item(const RoadmapItem& item) { return json::to_text(item); }

std::string write_roadmap_items(const std::vector<RoadmapItem>& items) { return json::to_text(items); }

std::string insert_row_text(const RoadmapItem& item) {
  return json::to_text_without(item, {"created_at", "updated_at"});
}

std::string update_row_text(const RoadmapItem& item) {
  // The id is dropped because the update request names its row in the path.
  return json::to_text_without(item, {"id", "created_at", "updated_at"});
}

}  // namespace halvo::roadmap

// The header declares these records extern, so their one instantiation belongs in this source
// file.
HALVO_JSON_RECORD_INSTANCE(halvo::roadmap::RoadmapItem);
HALVO_JSON_RECORD_INSTANCE(halvo::roadmap::RoadmapModuleInsertRow);
