#include "domains/admin/roadmap/stored_row.h"

#include <limits>

#include "support/result.h"
#include "support/text/text.h"
#include "support/time/parse.h"

namespace halvo::roadmap {
namespace {

const std::string* text_member(const json::Value& row, const char* key) {
  if (!row.is_object()) return nullptr;
  auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// The wire text of an enumeration value, compared after lower-casing.
template <class E>
std::optional<E> lowered_enum(const std::string& s) {
  auto lowered = text::to_lower(s);
  for (const auto& [e, name] : json::EnumNames<E>::values)
    if (name == lowered) return e;
  return std::nullopt;
}

Result<std::string> required_text(const json::Value& row, const char* key, std::string missing) {
  auto s = text_member(row, key);
  if (!s) return fail(std::move(missing));
  return *s;
}

template <class E>
Result<E> required_enum(const json::Value& row, const char* key, std::string missing, std::string unknown) {
  auto s = text_member(row, key);
  if (!s) return fail(std::move(missing));
  if (auto e = lowered_enum<E>(*s)) return *e;
  return fail(unknown + text::to_lower(*s));
}

Result<time::Instant> required_instant(const json::Value& row, const char* key) {
  auto s = text_member(row, key);
  if (!s) return fail(std::string(key) + " fehlt");
  auto t = time::parse_rfc3339(*s);
  if (!t) return fail(t.error().context("Fehler beim Parsen von " + std::string(key) + ": "));
  return t->instant;
}

const json::Value* member(const json::Value& row, const char* key) {
  auto it = row.find(key);
  return it == row.end() ? nullptr : &*it;
}

std::optional<ScoreLevel> lowered_score(const json::Value& row, const char* key) {
  auto s = text_member(row, key);
  return s ? lowered_enum<ScoreLevel>(*s) : std::nullopt;
}

std::optional<std::vector<std::string>> text_list(const json::Value& row, const char* key) {
  auto v = member(row, key);
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : *v) {
    if (!e.is_string()) return std::nullopt;
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::optional<std::int16_t> low_16_bits(const json::Value& row, const char* key) {
  auto v = member(row, key);
  if (!v) return std::nullopt;
  std::int64_t n = 0;
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    n = v->get<std::int64_t>();
  } else if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    n = static_cast<std::int64_t>(u);
  } else {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(n) & 0xFFFFu));
}

}  // namespace

Result<RoadmapItem> parse_roadmap_item(const json::Value& row) {
  RoadmapItem item;
  auto id_text = text_member(row, "id");
  if (!id_text) return fail("id fehlt");
  auto id = uuid::parse(*id_text);
  if (!id) return fail(id.error().context("Ungültige UUID: "));
  item.id = *id;

  HALVO_ASSIGN_OR_RETURN(auto type, required_enum<RoadmapItemType>(row, "type", "type fehlt oder kein String", "Unbekannter Typ: "));
  item.type = type;
  for (auto [key, into] : {std::pair{"module", &item.module}, std::pair{"title", &item.title},
                           std::pair{"description", &item.description}}) {
    HALVO_ASSIGN_OR_RETURN(auto s, required_text(row, key, std::string(key) + " fehlt"));
    *into = std::move(s);
  }
  HALVO_ASSIGN_OR_RETURN(auto status, 
      required_enum<RoadmapItemStatus>(row, "status", "status fehlt oder kein String", "Unbekannter Status: "));
  item.status = status;
  for (auto [key, into] : {std::pair{"created_at", &item.created_at}, std::pair{"updated_at", &item.updated_at}}) {
    HALVO_ASSIGN_OR_RETURN(auto t, required_instant(row, key));
    *into = t;
  }

  // Optional fields: whatever does not fit is left absent.
  if (auto p = member(row, "priority")) {
    if (auto level = json::from_value<ScoreLevel>(*p)) item.priority = *level;
  }
  item.effort_estimate = lowered_score(row, "effort_estimate");
  item.impact_score = lowered_score(row, "impact_score");
  item.tags = text_list(row, "tags");
  item.linked_to = text_list(row, "linked_to");
  item.progress = low_16_bits(row, "progress");
  return item;
}

Result<std::vector<RoadmapItem>> parse_roadmap_item_rows(const std::vector<json::Value>& rows) {
  std::vector<RoadmapItem> items;
  items.reserve(rows.size());
  for (const auto& row : rows) {
    HALVO_ASSIGN_OR_RETURN(auto item, parse_roadmap_item(row));
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace halvo::roadmap
