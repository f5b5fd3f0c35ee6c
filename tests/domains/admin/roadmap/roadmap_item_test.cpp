// The roadmap item in its four forms: the front-end form read and written,
// stored rows read leniently, and the insert and update rows.
#include <gtest/gtest.h>

#include "domains/admin/roadmap/roadmap_item.h"
#include "domains/admin/roadmap/stored_row.h"
#include "support/time/format.h"

namespace halvo::roadmap {
namespace {

using json::Value;

// Written in lower case with hyphens, the form to_string() gives back, so parsed ids can be
// compared with it as text.
constexpr const char* kItemId = "7b0c0f8e-2f7a-4b53-9d1e-0c8f6a1b2c3d";

// The smallest valid row: the eight required fields, with the six optional ones absent. The times
// use a +02:00 offset and a fraction of a second, so tests can see the conversion to UTC and the
// kept milliseconds.
Value row() {
  return Value{{"id", kItemId},
               {"type", "feature"},
               {"module", "Core"},
               {"title", "Title"},
               {"description", "Desc"},
               {"status", "open"},
               {"created_at", "2024-05-01T10:00:00+02:00"},
               {"updated_at", "2024-05-01T08:30:00.250Z"}};
}

// Takes the row by value and returns the changed copy, so calls can be nested to alter several
// fields without touching a shared row.
Value with(Value v, const std::string& key, Value value) {
  v[key] = std::move(value);
  return v;
}

Value without(Value v, const std::string& key) {
  v.erase(key);
  return v;
}

// Reduces a parse to one string, "ok" or the error text, so the tables can compare results
// directly.
std::string row_error(const Value& v) {
  auto r = parse_roadmap_item(v);
  return r ? "ok" : r.error().text();
}

TEST(RoadmapStoredRow, RequiredFieldsInOrderWithGermanTexts) {
  struct Case {
    Value row;
    std::string error;
  };
  // The fields are checked in a fixed order and the first problem is the answer: with module and
  // status both gone, module is named. A wrong type counts as missing for id and title, while type
  // and status have a text of their own. Unknown types are quoted in lower case, so "FEATURES" is
  // reported as "features".
  const std::vector<Case> cases{
      {with(row(), "id", 42), "id fehlt"},
      {without(row(), "id"), "id fehlt"},
      {with(row(), "type", 5), "type fehlt oder kein String"},
      {with(row(), "type", "features"), "Unbekannter Typ: features"},
      {with(row(), "type", "FEATURES"), "Unbekannter Typ: features"},
      {without(without(row(), "module"), "status"), "module fehlt"},
      {with(row(), "title", nullptr), "title fehlt"},
      {without(row(), "description"), "description fehlt"},
      {with(row(), "status", true), "status fehlt oder kein String"},
      {with(row(), "status", "closed"), "Unbekannter Status: closed"},
      {without(row(), "created_at"), "created_at fehlt"},
      {without(row(), "updated_at"), "updated_at fehlt"},
      {Value::array(), "id fehlt"},
  };
  for (const auto& c : cases) EXPECT_EQ(row_error(c.row), c.error) << c.row.dump();
  EXPECT_TRUE(row_error(with(row(), "id", "abc")).starts_with("Ungültige UUID: "));
  // A date without a time is not accepted as a timestamp. The size check below makes sure that a
  // cause follows the prefix.
  auto no_time = row_error(with(row(), "created_at", "2024-05-01"));
  EXPECT_TRUE(no_time.starts_with("Fehler beim Parsen von created_at: ")) << no_time;
  EXPECT_GT(no_time.size(), std::string("Fehler beim Parsen von created_at: ").size());
  EXPECT_TRUE(row_error(with(row(), "updated_at", "gestern")).starts_with("Fehler beim Parsen von updated_at: "));
}

TEST(RoadmapStoredRow, LenientValues) {
  auto item = parse_roadmap_item(with(with(row(), "type", "Feature"), "status", "IN_PROGRESS")).value();
  EXPECT_EQ(item.type, RoadmapItemType::Feature);
  EXPECT_EQ(item.status, RoadmapItemStatus::InProgress);
  EXPECT_EQ(item.id.to_string(), kItemId);
  // 10:00 at +02:00 is 08:00 in UTC; the writer prints UTC with a Z.
  EXPECT_EQ(time::to_rfc3339_z(item.created_at), "2024-05-01T08:00:00Z");
  EXPECT_FALSE(item.priority);
  EXPECT_FALSE(item.tags);
  EXPECT_FALSE(item.progress);

  // Letter case is treated differently by field: "High" is no priority and reads as empty, while
  // both scores ignore case. An unreadable optional value does not fail the row.
  auto scores = parse_roadmap_item(with(with(with(row(), "priority", "High"), "effort_estimate", "High"),
                                        "impact_score", "MEDIUM"))
                    .value();
  EXPECT_FALSE(scores.priority);
  EXPECT_EQ(scores.effort_estimate, ScoreLevel::High);
  EXPECT_EQ(scores.impact_score, ScoreLevel::Medium);
  // An object with the variant name as its single key is accepted in place of the plain string.
  EXPECT_EQ(parse_roadmap_item(with(row(), "priority", Value{{"low", nullptr}})).value().priority, ScoreLevel::Low);
  EXPECT_FALSE(parse_roadmap_item(with(row(), "effort_estimate", 3)).value().effort_estimate);

  // One element that is not a string discards the whole list, not just that element. An empty list
  // stays an empty list and does not become an absent one.
  EXPECT_FALSE(parse_roadmap_item(with(row(), "tags", Value::array({"a", 1}))).value().tags);
  EXPECT_EQ(parse_roadmap_item(with(row(), "tags", Value::array())).value().tags, std::vector<std::string>{});
  EXPECT_EQ(parse_roadmap_item(with(row(), "linked_to", Value::array({"x"}))).value().linked_to,
            std::vector<std::string>{"x"});
  EXPECT_FALSE(parse_roadmap_item(with(row(), "linked_to", "x")).value().linked_to);

  // Integers outside the i16 range wrap instead of being refused: 70000 - 65536 = 4464. Fractions
  // and strings give no value, and neither does the largest unsigned 64-bit number, whose low 16
  // bits would otherwise read as -1.
  const std::vector<std::pair<Value, std::optional<std::int16_t>>> progress{
      {42.5, std::nullopt}, {70000, 4464}, {"50", std::nullopt}, {-1, -1}, {32767, 32767},
      {Value(std::numeric_limits<std::uint64_t>::max()), std::nullopt}, {nullptr, std::nullopt}};
  for (const auto& [v, want] : progress)
    EXPECT_EQ(parse_roadmap_item(with(row(), "progress", v)).value().progress, want) << v.dump();
}

TEST(RoadmapStoredRow, FirstFailingRowIsTheAnswer) {
  // The third and fourth rows are both bad, for different reasons; the earlier one decides the
  // error. Cutting the list to two leaves only good rows.
  std::vector<Value> rows{row(), row(), with(row(), "type", "features"), with(row(), "id", 1)};
  EXPECT_EQ(parse_roadmap_item_rows(rows).error().text(), "Unbekannter Typ: features");
  rows.resize(2);
  EXPECT_EQ(parse_roadmap_item_rows(rows).value().size(), 2u);
  EXPECT_TRUE(parse_roadmap_item_rows({}).value().empty());
}

TEST(RoadmapFrontEndForm, WritesAllKeysAndReadsBack) {
  auto item = parse_roadmap_item(row()).value();
  const std::string written = write_roadmap_item(item);
  // Absent optional fields are written as null rather than left out, and the +02:00 time comes out
  // in UTC.
  EXPECT_EQ(written, std::string(R"({"id":")") + kItemId +
                         R"(","type":"feature","module":"Core","title":"Title","description":"Desc","status":"open",)"
                         R"("created_at":"2024-05-01T08:00:00Z","updated_at":"2024-05-01T08:30:00.250Z",)"
                         R"("priority":null,"effort_estimate":null,"impact_score":null,"tags":null,"linked_to":null,)"
                         R"("progress":null})");
  EXPECT_EQ(read_roadmap_item(json::parse(written).value()).value(), item);

  item.priority = ScoreLevel::High;
  item.tags = std::vector<std::string>{"a", "b"};
  item.progress = -5;
  EXPECT_EQ(read_roadmap_item(json::parse(write_roadmap_item(item)).value()).value(), item);
  // The insert row is the front-end form without the two timestamps; the update row below drops
  // the id as well. Both keep the nulls, which is how an update can clear a column.
  EXPECT_EQ(insert_row_text(item),
            std::string(R"({"id":")") + kItemId +
                R"(","type":"feature","module":"Core","title":"Title","description":"Desc","status":"open",)"
                R"("priority":"high","effort_estimate":null,"impact_score":null,"tags":["a","b"],"linked_to":null,)"
                R"("progress":-5})");
  EXPECT_EQ(update_row_text(item),
            R"({"type":"feature","module":"Core","title":"Title","description":"Desc","status":"open",)"
            R"("priority":"high","effort_estimate":null,"impact_score":null,"tags":["a","b"],"linked_to":null,)"
            R"("progress":-5})");
}

TEST(RoadmapFrontEndForm, StrictReading) {
  // Unlike the stored-row reader, this one refuses what it does not recognise: "Feature" with a
  // capital is an error, and 40000 is out of range instead of wrapping. Two things stay loose: an
  // optional key may be missing, and a UUID may stand in braces.
  auto read_error = [](const Value& v) {
    auto r = read_roadmap_item(v);
    return r ? std::string("ok") : r.error().text();
  };
  EXPECT_EQ(read_error(without(row(), "created_at")), "missing field `created_at`");
  EXPECT_EQ(read_error(without(row(), "priority")), "ok");
  EXPECT_EQ(read_error(with(row(), "type", "Feature")),
            "unknown variant `Feature`, expected one of `bug`, `feature`, `insight`, `idea`");
  EXPECT_TRUE(read_error(with(row(), "id", "abc")).starts_with("UUID parsing failed: "));
  EXPECT_EQ(read_error(with(row(), "id", "{" + std::string(kItemId) + "}")), "ok");
  EXPECT_EQ(read_error(with(row(), "progress", 40000)), "invalid value: integer `40000`, expected i16");
  EXPECT_EQ(read_error(with(row(), "progress", -32768)), "ok");
  EXPECT_NE(read_error(with(row(), "created_at", "2024-05-01 10:00:00")), "ok");
  EXPECT_NE(read_error(with(row(), "created_at", "2024-05-01T10:00:00")), "ok");  // no offset
  EXPECT_EQ(read_error(with(row(), "status", Value{{"done", nullptr}})), "ok");
  EXPECT_EQ(read_error(Value("x")), "invalid type: string \"x\", expected struct RoadmapItem");

  // The positional form: the 14 values in field order.
  auto item = read_roadmap_item(row()).value();
  auto positional = Value::array();
  for (auto key : {"id", "type", "module", "title", "description", "status", "created_at", "updated_at"})
    positional.push_back(row()[key]);
  // The eight required values plus six nulls make up the 14. The order of the keys above matters,
  // since in this form only the position tells which field a value belongs to.
  for (int i = 0; i < 6; ++i) positional.push_back(nullptr);
  EXPECT_EQ(read_roadmap_item(positional).value(), item);
}

}  // namespace
}  // namespace halvo::roadmap
