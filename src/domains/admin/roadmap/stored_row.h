#pragma once
// Reading rows of the hosted roadmap_items table. Lenient where the front-end
// form is strict: type and status in any letter case, optional fields that do
// not fit left absent (so one odd value never fails a listing), progress
// taken from the low 16 bits of any 64-bit integer. The required fields fail
// with German texts ("id fehlt", "Unbekannter Typ: features", ...).
#include <vector>

#include "domains/admin/roadmap/roadmap_item.h"

namespace halvo::roadmap {

Result<RoadmapItem> parse_roadmap_item(const json::Value& row);
// Every row in order, or the error of the first row that fails.
Result<std::vector<RoadmapItem>> parse_roadmap_item_rows(const std::vector<json::Value>& rows);

}  // namespace halvo::roadmap
