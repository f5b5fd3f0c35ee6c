// The planning configuration records: reading rules on both roads and the writers' key order.
#include <gtest/gtest.h>

#include <random>

#include "config/planning_records.h"
#include "testkit/result_matchers.h"

namespace {

using namespace halvo::config;
using halvo::json::from_text;
using halvo::json::from_value;
using halvo::json::parse;
using halvo::json::to_text;
using halvo::json::to_value;
using halvo::json::write;
using halvo::test::IsOk;

// The error of reading text as T from a parsed value ("ok" when it reads).
template <class T>
std::string value_road(std::string_view text) {
  // A syntax error gets the prefix "parse: " to keep it apart from an error of the record reader.
  // Errors from from_value carry no position, because a parsed value no longer knows where it
  // stood in the text.
  auto v = parse(text);
  if (!v) return "parse: " + v.error().text();
  auto r = from_value<T>(*v);
  return r ? "ok" : r.error().text();
}
template <class T>
std::string text_road(std::string_view text) {
  // Reads the record straight from the text, so its errors end with a line and column and a syntax
  // error needs no separate step.
  auto r = from_text<T>(text);
  return r ? "ok" : r.error().text();
}

// The hours are written as the integer 40 on purpose: reading accepts it for a floating-point
// field, and writing gives 40.0.
const char* aspect = R"({"hours":40,"status":"Include","carryover":true,"count_hours":false,"count_plan":true,"color":"#fff"})";

TEST(PlanningRecords, AspectConfigReads) {
  // Three spellings of one record: an object, an array in field order, and an object in reverse
  // order with an unknown key "note" that is skipped.
  for (auto text : {std::string(aspect), std::string(R"([40,"Include",true,false,true,"#fff"])"),
                    std::string(R"({"note":"x","color":"#fff","count_plan":true,"count_hours":false,"carryover":true,"status":"Include","hours":40.0})")}) {
    auto a = from_text<AspectConfig>(text);
    ASSERT_THAT(a, IsOk());
    EXPECT_EQ(*a, (AspectConfig{40.0, "Include", true, false, true, "#fff"}));
    auto b = from_value<AspectConfig>(*parse(text));
    ASSERT_THAT(b, IsOk());
    EXPECT_EQ(*a, *b);
    // The comparison is by content and holds just for the first text, which is checked against a
    // literal. The other two check that both roads lead to the same output.
    EXPECT_EQ(to_text(*a), aspect == text ? R"({"hours":40.0,"status":"Include","carryover":true,"count_hours":false,"count_plan":true,"color":"#fff"})"
                                          : to_text(*b));
  }
}

// One input with the error expected on each road. They are separate fields because the roads can
// differ in more than the position.
struct Case {
  const char* text;
  const char* value_error;
  const char* text_error;
};

TEST(PlanningRecords, AspectConfigErrors) {
  // The roads part in two places. With seven elements the value road knows the full length, while
  // the text road stops after six and complains at column 35, where the seventh begins. With
  // "hours" given twice the text road refuses the second key at column 18, while the parsed value
  // no longer shows the repeat, so the first complaint is the missing status.
  const Case cases[] = {
      {R"([40,"Include",true,false,true])", "invalid length 5, expected struct AspectConfig with 6 elements",
       "invalid length 5, expected struct AspectConfig with 6 elements at line 1 column 30"},
      {R"([40,"Include",true,false,true,"c",1])", "invalid length 7, expected fewer elements in array",
       "trailing characters at line 1 column 35"},
      {R"({"hours":1,"status":"","carryover":true,"count_hours":true,"count_plan":true})", "missing field `color`",
       "missing field `color` at line 1 column 77"},
      {R"({"status":"","carryover":true,"count_hours":true,"count_plan":true})", "missing field `hours`",
       "missing field `hours` at line 1 column 67"},
      {R"({"hours":"40"})", "invalid type: string \"40\", expected f64",
       "invalid type: string \"40\", expected f64 at line 1 column 13"},
      {R"({"hours":1,"status":null})", "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 24"},
      {R"({"hours":1,"carryover":1})", "invalid type: integer `1`, expected a boolean",
       "invalid type: integer `1`, expected a boolean at line 1 column 24"},
      {R"("x")", "invalid type: string \"x\", expected struct AspectConfig",
       "invalid type: string \"x\", expected struct AspectConfig at line 1 column 3"},
      {R"({"hours":1,"hours":2})", "missing field `status`", "duplicate field `hours` at line 1 column 18"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_road<AspectConfig>(c.text), c.value_error) << c.text;
    EXPECT_EQ(text_road<AspectConfig>(c.text), c.text_error) << c.text;
  }
}

// Unlike an aspect, settings may be incomplete: missing keys and missing trailing array elements
// stay zero, so [5,8.5] fills the two capacities and nothing else.
TEST(PlanningRecords, SettingsReads) {
  EXPECT_EQ(from_text<Settings>("{}").value(), Settings{});
  EXPECT_EQ(from_value<Settings>(*parse("[5,8.5]")).value(), (Settings{5.0, 8.5, 0, 0, 0}));
  EXPECT_EQ(from_text<Settings>("[5,8.5]").value(), (Settings{5.0, 8.5, 0, 0, 0}));
  EXPECT_EQ(from_text<Settings>(R"({"max_chunk_per_task":3})").value().max_chunk_per_task, 3u);
  // The largest value an unsigned 32-bit field holds; 4294967296, one more, is refused in the
  // cases below.
  EXPECT_EQ(from_text<Settings>(R"({"max_chunk_per_task":4294967295})").value().max_chunk_per_task, 4294967295u);

  // A count must be written as an integer: even 3.0 is refused as a floating point number. That is
  // a type error, whereas -1 and 4294967296 are integers out of range and are reported as invalid
  // values.
  const Case cases[] = {
      {R"({"max_chunk_per_task":3.5})", "invalid type: floating point `3.5`, expected u32",
       "invalid type: floating point `3.5`, expected u32 at line 1 column 25"},
      {R"({"max_chunk_per_task":3.0})", "invalid type: floating point `3.0`, expected u32",
       "invalid type: floating point `3.0`, expected u32 at line 1 column 25"},
      {R"({"max_chunk_per_task":-1})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 24"},
      {R"({"max_chunk_per_task":4294967296})", "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 32"},
      {"[1,2,3,4,5,6]", "invalid length 6, expected fewer elements in array", "trailing characters at line 1 column 12"},
      {"true", "invalid type: boolean `true`, expected struct Settings",
       "invalid type: boolean `true`, expected struct Settings at line 1 column 4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_road<Settings>(c.text), c.value_error) << c.text;
    EXPECT_EQ(text_road<Settings>(c.text), c.text_error) << c.text;
  }
}

// The settings entry is recognised as "Settings" as well as "settings" and is kept out of the
// workspace map, so three keys give two workspaces. An empty workspace such as Home is kept, not
// dropped.
TEST(PlanningRecords, WorkspaceConfigReads) {
  const char* text = R"({"Work":{"Deep":)" "[1,\"Include\",false,true,true,\"red\"]" R"(},"Settings":{"chunk_size":1.5},"Home":{}})";
  for (int road = 0; road < 2; ++road) {
    auto c = road == 0 ? from_text<WorkspaceConfig>(text) : from_value<WorkspaceConfig>(*parse(text));
    ASSERT_THAT(c, IsOk());
    EXPECT_EQ(c->settings.chunk_size, 1.5);
    ASSERT_EQ(c->workspaces.size(), 2u);
    EXPECT_TRUE(c->workspaces.at("Home").empty());
    EXPECT_EQ(c->workspaces.at("Work").at("Deep"), (AspectConfig{1, "Include", false, true, true, "red"}));
  }
  // A settings entry alone is enough, even an empty one.
  auto only = from_text<WorkspaceConfig>(R"({"settings":{}})");
  ASSERT_THAT(only, IsOk());
  EXPECT_TRUE(only->workspaces.empty());
}

TEST(PlanningRecords, WorkspaceConfigErrors) {
  // On the text road settings are checked where they stand, so -1 is reported at column 42, right
  // at the number. Workspaces are checked after the whole object has been read, so their errors
  // point to the end of the text: the seven-element aspect gives column 54, its last character.
  // This also explains why a missing settings entry is reported ahead of a bad workspace. The two
  // spellings of settings are different keys in a parsed value, so here both roads notice the
  // duplicate.
  const Case cases[] = {
      {R"({"settings":{},"Settings":{}})", "duplicate field `settings`", "duplicate field `settings` at line 1 column 25"},
      {R"({"work":{}})", "missing field `settings`", "missing field `settings` at line 1 column 11"},
      {R"({"settings":{},"work":5})", "invalid type: integer `5`, expected a map",
       "invalid type: integer `5`, expected a map at line 1 column 24"},
      {R"({"settings":{},"work":[]})", "invalid type: sequence, expected a map",
       "invalid type: sequence, expected a map at line 1 column 25"},
      {R"({"settings":{},"w":{"a":[1,"s",true,true,true,"c",7]}})", "invalid length 7, expected 6 elements in sequence",
       "invalid length 7, expected 6 elements in sequence at line 1 column 54"},
      {R"({"settings":{},"w":{"a":[1,"s"]}})", "invalid length 2, expected struct AspectConfig with 6 elements",
       "invalid length 2, expected struct AspectConfig with 6 elements at line 1 column 33"},
      {R"({"settings":{},"w":{"a":{"hours":1,"hours":2}}})", "missing field `status`",
       "duplicate field `hours` at line 1 column 47"},
      // A bad settings value is reported before any bad workspace, whatever the key order.
      {R"({"a":5,"settings":{"max_chunk_per_task":-1}})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 42"},
      {R"({"b":{"x":1},"a":[]})", "missing field `settings`", "missing field `settings` at line 1 column 20"},
      {"[]", "invalid type: sequence, expected struct WorkspaceConfig",
       "invalid type: sequence, expected struct WorkspaceConfig at line 1 column 0"},
      {"{\"settings\":{},\"w\":[1,2", "parse: EOF while parsing a list at line 1 column 23",
       "EOF while parsing a list at line 1 column 23"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_road<WorkspaceConfig>(c.text), c.value_error) << c.text;
    EXPECT_EQ(text_road<WorkspaceConfig>(c.text), c.text_error) << c.text;
  }
}

// Writing to text keeps the record's own field order, while going through a value sorts the keys
// by name. Callers that compare output as strings depend on which way it was written.
TEST(PlanningRecords, WritersKeepTheirKeyOrder) {
  AspectConfig a{2, "Include", false, true, false, "blue"};
  EXPECT_EQ(to_text(a), R"({"hours":2.0,"status":"Include","carryover":false,"count_hours":true,"count_plan":false,"color":"blue"})");
  EXPECT_EQ(write(to_value(a)), R"({"carryover":false,"color":"blue","count_hours":true,"count_plan":false,"hours":2.0,"status":"Include"})");
  Settings s{5, 8, 0.5, 1, 3};
  EXPECT_EQ(to_text(s), R"({"daily_capacity_weekday":5.0,"daily_capacity_weekend":8.0,"minimum_chunk_hours":0.5,"chunk_size":1.0,"max_chunk_per_task":3})");
  EXPECT_EQ(write(to_value(s)), R"({"chunk_size":1.0,"daily_capacity_weekday":5.0,"daily_capacity_weekend":8.0,"max_chunk_per_task":3,"minimum_chunk_hours":0.5})");

  WorkspaceConfig c;
  c.settings = s;
  c.workspaces["work"]["deep"] = a;
  c.workspaces["Home"] = {};
  std::string text = to_text(c);
  // Finding the text at position 0 makes this a prefix check: settings come first, ahead of the
  // workspaces. The workspaces are searched for anywhere, so their order among themselves is left
  // open.
  EXPECT_EQ(text.rfind(R"({"settings":{"daily_capacity_weekday":5.0,)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("work":{"deep":{"hours":2.0,"status":"Include",)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("Home":{})"), std::string::npos) << text;
  std::string value = write(to_value(c));
  // In the sorted form Home precedes settings, because capital letters sort before small ones.
  EXPECT_EQ(value.rfind(R"({"Home":{},"settings":{"chunk_size":1.0,)", 0), 0u) << value;
  EXPECT_NE(value.find(R"("work":{"deep":{"carryover":false,)"), std::string::npos) << value;

  // What was written must read back equal on both roads, including the empty workspace.
  EXPECT_EQ(from_text<WorkspaceConfig>(text).value(), c);
  EXPECT_EQ(from_value<WorkspaceConfig>(to_value(c)).value(), c);
}

// Both names would collide with the settings entry. If such a workspace were written, reading the
// text back would fail with a duplicate settings field, so the writers leave it out. The match is
// on these spellings and not on any case, since "SETTINGS" remains an ordinary name.
TEST(PlanningRecords, WorkspaceNamedLikeTheSettingsIsNotWritten) {
  WorkspaceConfig c;
  c.settings.chunk_size = 2;
  c.workspaces["settings"] = {};
  c.workspaces["Settings"] = {};
  EXPECT_TRUE(is_reserved_workspace_name("settings"));
  EXPECT_FALSE(is_reserved_workspace_name("SETTINGS"));
  auto back = from_text<WorkspaceConfig>(to_text(c));
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(back->settings.chunk_size, 2.0);
  EXPECT_EQ(write(to_value(c)), R"({"settings":{"chunk_size":2.0,"daily_capacity_weekday":0.0,"daily_capacity_weekend":0.0,"max_chunk_per_task":0,"minimum_chunk_hours":0.0}})");
}

// Damaged configurations fail with a text (with position) on the text road and never crash;
// the two roads agree on whether a parsed text reads.
TEST(PlanningRecords, DamagedConfigurations) {
  // Holds an aspect as an array, one as an object and an empty workspace, so the damage can hit
  // each form.
  const std::string base =
      R"({"settings":{"daily_capacity_weekday":5.0,"max_chunk_per_task":3},"Work":{"Deep":[1,"Include",true,true,false,"red"],"Mail":{"hours":2,"status":"x","carryover":false,"count_hours":true,"count_plan":true,"color":""}},"Home":{}})";
  // The undamaged text must read, otherwise the rounds below would say nothing about the damage.
  ASSERT_TRUE(from_text<WorkspaceConfig>(base));
  // The fixed seed gives the same sequence of edits on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string t = base;
    // One to three edits per round, always starting from a new copy of base. At most three
    // characters can be erased, so the text never becomes empty and the remainder by its size
    // stays valid.
    for (int k = static_cast<int>(rng() % 3) + 1; k > 0; --k) {
      std::size_t at = rng() % t.size();
      switch (rng() % 3) {
        case 0: t.erase(at, 1); break;
        // The literal has eleven characters, so index 11 picks its terminating zero, and a zero
        // byte is among the inserted ones. The others are mostly JSON punctuation, which is likely
        // to break the structure.
        case 1: t.insert(at, 1, "{}[]\",:0-.e"[rng() % 12]); break;
        // Replaces one character with a code from 0 to 127, so control characters occur but no
        // bytes above ASCII.
        default: t[at] = static_cast<char>(rng() % 128);
      }
    }
    auto text = from_text<WorkspaceConfig>(t);
    if (!text) {
      EXPECT_NE(text.error().text().find(" at line "), std::string::npos) << t;
    }
    if (auto v = parse(t)) {
      auto value = from_value<WorkspaceConfig>(*v);
      // Results are compared just where both roads read the text. A repeated key, for example, is
      // refused on the text road but goes unnoticed in a parsed value.
      if (value && text) {
        EXPECT_EQ(*value, *text) << t;
      }
    }
  }
}

}  // namespace
