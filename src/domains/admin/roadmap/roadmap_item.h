#pragma once
// A roadmap item (a bug, feature, insight or idea of the developed project)
// and the forms it travels in, all from the one description below:
//   front-end form   all 14 keys; read from the commands' "item" argument,
//                    written as the items of the fetch (absent values as null);
//   insert row       the body of an insert: without the two timestamps;
//   update row       the body of an update: without the timestamps and "id".
// Rows as the hosted table returns them have a lenient reader of their own
// (stored_row.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.h"
#include "support/time/types.h"
#include "support/uuid.h"

namespace halvo::roadmap {

enum class RoadmapItemType { Bug, Feature, Insight, Idea };
enum class RoadmapItemStatus { Open, InProgress, Done, Rejected };
enum class ScoreLevel { Low, Medium, High };

struct RoadmapItem {
  uuid::Uuid id;
  RoadmapItemType type = RoadmapItemType::Feature;
  std::string module;
  std::string title;
  std::string description;
  RoadmapItemStatus status = RoadmapItemStatus::Open;
  time::Instant created_at{};
  time::Instant updated_at{};
  std::optional<ScoreLevel> priority;
  std::optional<ScoreLevel> effort_estimate;
  std::optional<ScoreLevel> impact_score;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::vector<std::string>> linked_to;
  std::optional<std::int16_t> progress;

  bool operator==(const RoadmapItem&) const = default;
};

// The body of a module insert: {"name": ...}.
struct RoadmapModuleInsertRow {
  std::string name;
};

// The front-end form.
Result<RoadmapItem> read_roadmap_item(const json::Value& v);
std::string write_roadmap_item(const RoadmapItem& item);
std::string write_roadmap_items(const std::vector<RoadmapItem>& items);
// The rows sent to the table, compact.
std::string insert_row_text(const RoadmapItem& item);
std::string update_row_text(const RoadmapItem& item);

// Field readers and writers of the front-end form: the identifier as its
// 36-character text ("UUID parsing failed: ..." when it does not parse), the
// instants as RFC 3339 texts with an offset, written in UTC with "Z".
Result<uuid::Uuid> read_item_id(const json::Value& v);
json::Value item_id_value(const uuid::Uuid& id);
Result<time::Instant> read_item_instant(const json::Value& v);
json::Value item_instant_value(const time::Instant& t);

}  // namespace halvo::roadmap

template <>
struct halvo::json::EnumNames<halvo::roadmap::RoadmapItemType> {
  using E = halvo::roadmap::RoadmapItemType;
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Bug, "bug"}, {E::Feature, "feature"}, {E::Insight, "insight"}, {E::Idea, "idea"}}};
};

template <>
struct halvo::json::EnumNames<halvo::roadmap::RoadmapItemStatus> {
  using E = halvo::roadmap::RoadmapItemStatus;
  static constexpr std::array<std::pair<E, std::string_view>, 4> values{
      {{E::Open, "open"}, {E::InProgress, "in_progress"}, {E::Done, "done"}, {E::Rejected, "rejected"}}};
};

template <>
struct halvo::json::EnumNames<halvo::roadmap::ScoreLevel> {
  using E = halvo::roadmap::ScoreLevel;
  static constexpr std::array<std::pair<E, std::string_view>, 3> values{
      {{E::Low, "low"}, {E::Medium, "medium"}, {E::High, "high"}}};
};

HALVO_JSON_EXTERN_RECORD_OF(
    halvo::roadmap, RoadmapItem,
    field("id", &C::id).read_with(&halvo::roadmap::read_item_id).write_with(&halvo::roadmap::item_id_value),
    HALVO_FIELDS(type, module, title, description, status),
    field("created_at", &C::created_at)
        .read_with(&halvo::roadmap::read_item_instant)
        .write_with(&halvo::roadmap::item_instant_value),
    field("updated_at", &C::updated_at)
        .read_with(&halvo::roadmap::read_item_instant)
        .write_with(&halvo::roadmap::item_instant_value),
    HALVO_FIELDS(priority, effort_estimate, impact_score, tags, linked_to, progress));

HALVO_JSON_EXTERN_RECORD_OF(halvo::roadmap, RoadmapModuleInsertRow, HALVO_FIELDS(name));
