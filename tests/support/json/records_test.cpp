// Reading and writing described records on both roads.
#include <gtest/gtest.h>

#include "support/json/json.h"
#include "testkit/result_matchers.h"

namespace {

using halvo::test::IsOk;

using halvo::json::Value;

enum class Stage { Build, Test, Release };

struct Inner {
  std::int32_t id = 0;
  std::string label;
  bool operator==(const Inner&) const = default;
};

struct Outer {
  std::string name;
  std::optional<std::int64_t> count;
  std::vector<Inner> items;
  std::map<std::string, double> weights;
  Stage stage = Stage::Build;
  std::uint8_t level = 0;
  std::string provider;
  Value extra;
};

halvo::Result<std::string> upper_label(const Value& v) {
  if (!v.is_string()) return halvo::fail("label must be text");
  std::string s = v.get<std::string>();
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct Camel {
  std::string api_key;
  std::uint32_t max_tokens = 0;
  std::optional<std::string> base_url;
};

std::uint32_t default_tokens() { return 512; }

struct Defaults {
  std::string unit = "kg";
  double weight = 70.5;
  std::optional<int> age;
};

// A kind given under its own key or, failing that, under the key another writer uses.
struct Kind {
  std::optional<std::string> kind;
  std::string label;
  std::optional<int> size;
};

struct Wide {  // more keys than the small linear lookup handles
  int a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0, a7 = 0, a8 = 0, a9 = 0, a10 = 0, a11 = 0, a12 = 0, a13 = 0;
};

}  // namespace

template <>
struct halvo::json::EnumNames<Stage> {
  static constexpr std::array<std::pair<Stage, std::string_view>, 3> values{
      {{Stage::Build, "build"}, {Stage::Test, "test"}, {Stage::Release, "release"}}};
};

template <>
struct halvo::json::Record<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::make_tuple(field("id", &Inner::id), field("label", &Inner::label).read_with(upper_label));
};

template <>
struct halvo::json::Record<Outer> {
  static constexpr std::string_view name = "Outer";
  static constexpr auto fields = std::make_tuple(
      field("name", &Outer::name), field("count", &Outer::count), field("items", &Outer::items).or_default(),
      field("weights", &Outer::weights).or_default(), field("stage", &Outer::stage).or_default(),
      field("level", &Outer::level).or_default(),
      field("provider_name", &Outer::provider).alias("provider").alias("providerName").or_default(),
      field("extra", &Outer::extra).or_default());
};

template <>
struct halvo::json::Record<Camel> {
  static constexpr std::string_view name = "Camel";
  static constexpr Keys keys = Keys::camel_case;
  static constexpr auto fields = std::make_tuple(field("api_key", &Camel::api_key),
                                                 field("max_tokens", &Camel::max_tokens).or_default(default_tokens),
                                                 field("base_url", &Camel::base_url).skip_if_none());
};

template <>
struct halvo::json::Record<Defaults> {
  static constexpr std::string_view name = "Defaults";
  static constexpr bool defaults = true;
  static constexpr auto fields = std::make_tuple(field("unit", &Defaults::unit), field("weight", &Defaults::weight),
                                                 field("age", &Defaults::age));
};

template <>
struct halvo::json::Record<Kind> {
  static constexpr std::string_view name = "Kind";
  static constexpr auto fields =
      std::make_tuple(field("kind", &Kind::kind).fallback("type"), field("label", &Kind::label).alias("name").fallback("title"),
                      field("size", &Kind::size));
};

template <>
struct halvo::json::Record<Wide> {
  static constexpr std::string_view name = "Wide";
  static constexpr auto fields = std::make_tuple(
      field("a1", &Wide::a1).or_default(), field("a2", &Wide::a2).or_default(), field("a3", &Wide::a3).or_default(),
      field("a4", &Wide::a4).or_default(), field("a5", &Wide::a5).or_default(), field("a6", &Wide::a6).or_default(),
      field("a7", &Wide::a7).or_default(), field("a8", &Wide::a8).or_default(), field("a9", &Wide::a9).or_default(),
      field("a10", &Wide::a10).or_default(), field("a11", &Wide::a11).or_default(),
      field("a12", &Wide::a12).or_default(), field("a13", &Wide::a13));
};

namespace {

using namespace halvo::json;

// Reads on both roads; the value road must give the text road's error without its position.
template <class T>
std::string read_error_text(std::string_view text) {
  auto r = from_text<T>(text);
  return r ? std::string("ok") : r.error().text();
}
template <class T>
std::string read_error_value(std::string_view text) {
  auto v = parse(text);
  if (!v) return "parse: " + v.error().text();
  auto r = from_value<T>(*v);
  return r ? std::string("ok") : r.error().text();
}

TEST(JsonRecords, FullRecordReadsOnBothRoads) {
  const char* text =
      R"({"name":"n","count":7,"items":[{"id":1,"label":"ab"},[2,"cd"]],"weights":{"x":1,"y":2.5},)"
      R"("stage":"test","level":255,"providerName":"withings","extra":{"b":[1,2.0],"a":null},"unknown":[[{}]]})";
  for (int road = 0; road < 2; ++road) {
    auto r = road == 0 ? from_text<Outer>(text) : from_value<Outer>(*parse(text));
    ASSERT_THAT(r, IsOk());
    EXPECT_EQ(r->name, "n");
    EXPECT_EQ(r->count, 7);
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0], (Inner{1, "AB"}));
    EXPECT_EQ(r->items[1], (Inner{2, "CD"}));
    EXPECT_EQ(r->weights.at("y"), 2.5);
    EXPECT_EQ(r->stage, Stage::Test);
    EXPECT_EQ(r->level, 255);
    EXPECT_EQ(r->provider, "withings");
    EXPECT_EQ(write(r->extra), R"({"a":null,"b":[1,2.0]})");
  }
}

TEST(JsonRecords, DefaultsOptionalsAndWriterOrder) {
  auto r = from_text<Outer>(R"({"name":"x"})");
  ASSERT_THAT(r, IsOk());
  EXPECT_FALSE(r->count);
  EXPECT_EQ(r->stage, Stage::Build);
  EXPECT_TRUE(r->extra.is_null());
  EXPECT_EQ(to_text(*r),
            R"({"name":"x","count":null,"items":[],"weights":{},"stage":"build","level":0,"provider_name":"","extra":null})");
  EXPECT_EQ(write(to_value(*r)),
            R"({"count":null,"extra":null,"items":[],"level":0,"name":"x","provider_name":"","stage":"build","weights":{}})");
}

TEST(JsonRecords, CamelCaseKeysDefaultFunctionAndSkippedNone) {
  auto r = from_text<Camel>(R"({"apiKey":"k"})");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->max_tokens, 512u);
  EXPECT_EQ(to_text(*r), R"({"apiKey":"k","maxTokens":512})");
  r->base_url = "http://127.0.0.1";
  EXPECT_EQ(to_text(*r), R"({"apiKey":"k","maxTokens":512,"baseUrl":"http://127.0.0.1"})");
  EXPECT_EQ(read_error_text<Camel>(R"({"api_key":"k"})"), "missing field `apiKey` at line 1 column 15");
}

// A record written in two parts, split after any field, is the whole record's text; a
// field left out (an optional holding none) leaves no comma behind on either side.
TEST(JsonRecords, FieldsWrittenInPartsMakeTheWholeText) {
  auto parts = [](const Camel& c, auto split) {
    std::string out = "{";
    bool first = true;
    append_fields<0, decltype(split)::value>(out, c, first);
    append_fields<decltype(split)::value, 3>(out, c, first);
    return out + "}";
  };
  for (const std::optional<std::string>& base : {std::optional<std::string>{}, std::optional<std::string>{"u"}}) {
    const Camel c{.api_key = "k\"", .max_tokens = 7, .base_url = base};
    const std::string whole = to_text(c);
    EXPECT_EQ(parts(c, std::integral_constant<std::size_t, 0>{}), whole);
    EXPECT_EQ(parts(c, std::integral_constant<std::size_t, 1>{}), whole);
    EXPECT_EQ(parts(c, std::integral_constant<std::size_t, 2>{}), whole);
    EXPECT_EQ(parts(c, std::integral_constant<std::size_t, 3>{}), whole);
  }
  const Camel none_first{.api_key = "k"};
  std::string out = "{";
  bool first = true;
  append_fields<2, 3>(out, none_first, first);  // skipped: nothing written yet
  append_fields<0, 2>(out, none_first, first);
  EXPECT_EQ(out + "}", R"({"apiKey":"k","maxTokens":0})");
}

TEST(JsonRecords, RecordWideDefaultsKeepMemberInitialisers) {
  auto r = from_text<Defaults>(R"({"age":3})");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->unit, "kg");
  EXPECT_EQ(r->weight, 70.5);
  EXPECT_EQ(r->age, 3);
  auto a = from_value<Defaults>(Value::array({"lb"}));
  ASSERT_THAT(a, IsOk());
  EXPECT_EQ(a->unit, "lb");
  EXPECT_EQ(a->weight, 70.5);
  EXPECT_FALSE(a->age);
}

TEST(JsonRecords, ManyKeysUseTheIndex) {
  auto r = from_text<Wide>(R"({"a13":13,"a7":7})");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->a13, 13);
  EXPECT_EQ(r->a7, 7);
  EXPECT_EQ(read_error_value<Wide>(R"({"a1":1})"), "missing field `a13`");
}

struct Case {
  const char* text;
  const char* text_error;   // from_text
  const char* value_error;  // from_value after parse (nullptr: same text without position)
};

TEST(JsonRecords, ReadErrors) {
  const Case cases[] = {
      {R"({"count":1})", "missing field `name` at line 1 column 11", "missing field `name`"},
      {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18", "ok"},
      {R"({"name":"a","provider":"x","provider_name":"y"})", "duplicate field `provider_name` at line 1 column 42",
       "duplicate field `provider_name`"},
      {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12",
       "invalid type: null, expected a string"},
      {R"({"name":"a","count":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column 23",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"name":"a","count":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"name":"a","level":256})", "invalid value: integer `256`, expected u8 at line 1 column 23",
       "invalid value: integer `256`, expected u8"},
      {R"({"name":"a","level":-1})", "invalid value: integer `-1`, expected u8 at line 1 column 22",
       "invalid value: integer `-1`, expected u8"},
      {R"({"name":"a","stage":"deploy"})",
       "unknown variant `deploy`, expected one of `build`, `test`, `release` at line 1 column 28",
       "unknown variant `deploy`, expected one of `build`, `test`, `release`"},
      {R"({"name":"a","stage":3})", "expected value at line 1 column 21", "invalid type: integer `3`, expected string or map"},
      {R"({"name":"a","items":{}})", "invalid type: map, expected a sequence at line 1 column 20",
       "invalid type: map, expected a sequence"},
      {R"({"name":"a","items":[{"id":1}]})", "missing field `label` at line 1 column 29", "missing field `label`"},
      {R"({"name":"a","items":[[1]]})", "invalid length 1, expected struct Inner with 2 elements at line 1 column 24",
       "invalid length 1, expected struct Inner with 2 elements"},
      {R"({"name":"a","items":[[1,"a",3]]})", "trailing characters at line 1 column 29",
       "invalid length 3, expected fewer elements in array"},
      {R"({"name":"a","items":[{"id":1,"label":5}]})", "label must be text at line 1 column 39", "label must be text"},
      {R"({"name":"a","weights":[]})", "invalid type: sequence, expected a map at line 1 column 22",
       "invalid type: sequence, expected a map"},
      {R"("x")", "invalid type: string \"x\", expected struct Outer at line 1 column 3",
       "invalid type: string \"x\", expected struct Outer"},
      {R"(["a"])", "invalid length 1, expected struct Outer with 8 elements at line 1 column 5",
       "invalid length 1, expected struct Outer with 8 elements"},
      {R"({"name":"a"} x)", "trailing characters at line 1 column 14", nullptr},
      {"{\n  \"name\": \"a\",\n  \"count\": true\n}", "invalid type: boolean `true`, expected i64 at line 3 column 15",
       "invalid type: boolean `true`, expected i64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error_text<Outer>(c.text), c.text_error) << c.text;
    if (c.value_error) {
      EXPECT_EQ(read_error_value<Outer>(c.text), c.value_error) << c.text;
    }
  }
}

TEST(JsonRecords, UnknownKeysAreSkippedWhateverTheyHold) {
  std::string deep = std::string(300, '[') + std::string(300, ']');
  auto r = from_text<Outer>(R"({"x":)" + deep + R"(,"name":"a","y":{"z":"\u00e9\n"}})");
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ(r->name, "a");
  EXPECT_EQ(read_error_text<Outer>(R"({"x":[1,],"name":"a"})"), "expected value at line 1 column 9");
}

// A fallback key is read only where the field's own key (or an alias) gives no value; the
// two together are never a duplicate, each given twice is. Both roads, keys in any order.
TEST(JsonRecords, FallbackKeysFillWhatTheOwnKeyLeavesOpen) {
  struct Case {
    const char* text;
    const char* text_road;   // the record written back, or the error with its position
    const char* value_road;  // nullptr: as the text road, without the position
  };
  const Case cases[] = {
      {R"({"kind":"a","type":"b","label":"l"})", R"({"kind":"a","label":"l","size":null})", nullptr},
      {R"({"type":"b","kind":"a","label":"l"})", R"({"kind":"a","label":"l","size":null})", nullptr},
      {R"({"type":"b","label":"l"})", R"({"kind":"b","label":"l","size":null})", nullptr},
      {R"({"kind":null,"type":"b","label":"l"})", R"({"kind":"b","label":"l","size":null})", nullptr},
      {R"({"type":"b","kind":null,"label":"l"})", R"({"kind":"b","label":"l","size":null})", nullptr},
      {R"({"type":null,"label":"l"})", R"({"kind":null,"label":"l","size":null})", nullptr},
      // A fallback that is not used is not read.
      {R"({"kind":"a","type":[5],"label":"l"})", R"({"kind":"a","label":"l","size":null})", nullptr},
      {R"({"type":{"x":5},"kind":"a","label":"l"})", R"({"kind":"a","label":"l","size":null})", nullptr},
      {R"({"type":5,"label":"l"})", "invalid type: integer `5`, expected a string at line 1 column 22",
       "invalid type: integer `5`, expected a string"},
      {R"({"type":5,"kind":null,"label":"l"})", "invalid type: integer `5`, expected a string at line 1 column 34",
       "invalid type: integer `5`, expected a string"},
      // Genuine duplicates.
      {R"({"kind":"a","type":"b","kind":"c","label":"l"})", "duplicate field `kind` at line 1 column 29",
       R"({"kind":"c","label":"l","size":null})"},
      {R"({"type":"a","label":"l","type":"b"})", "duplicate field `type` at line 1 column 30",
       R"({"kind":"b","label":"l","size":null})"},
      {R"({"label":"l","name":"n"})", "duplicate field `label` at line 1 column 19", "duplicate field `label`"},
      // A required field: its fallback stands in for it, an alias counts as its own key.
      {R"({"title":"t"})", R"({"kind":null,"label":"t","size":null})", nullptr},
      {R"({"title":"t","name":"n"})", R"({"kind":null,"label":"n","size":null})", nullptr},
      {R"({"title":"t","label":"l"})", R"({"kind":null,"label":"l","size":null})", nullptr},
      {R"({"size":1})", "missing field `label` at line 1 column 10", "missing field `label`"},
      {R"({"title":null})", "invalid type: null, expected a string at line 1 column 14",
       "invalid type: null, expected a string"},
      {R"({"label":null,"title":"t"})", "invalid type: null, expected a string at line 1 column 13",
       "invalid type: null, expected a string"},
      // The array form holds the fields only.
      {R"(["a","l",3])", R"({"kind":"a","label":"l","size":3})", nullptr},
  };
  auto strip_position = [](std::string e) {
    if (auto at = e.find(" at line "); at != std::string::npos) e.resize(at);
    return e;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = from_text<Kind>(c.text);
    EXPECT_EQ(t ? to_text(*t) : t.error().text(), c.text_road);
    auto v = parse(c.text);
    ASSERT_THAT(v, IsOk());
    auto r = from_value<Kind>(*v);
    EXPECT_EQ(r ? to_text(*r) : r.error().text(), c.value_road ? std::string(c.value_road) : strip_position(c.text_road));
  }
  // The fallback names its field; the writer knows the own key only.
  EXPECT_EQ(field_index<Kind>("type"), 0u);
  EXPECT_EQ(field_index<Kind>("title"), 1u);
  EXPECT_EQ(field_index<Kind>("types"), std::nullopt);
}

// What hand-written passes over a record's text rely on: the field a wire key names (also
// through the index of a record with many keys), and the key text the writer puts before it.
TEST(JsonRecords, FieldFactsFollowTheWireKeys) {
  static_assert(field_count<Camel> == 3 && field_count<Kind> == 3 && field_count<Wide> == 13);
  EXPECT_EQ(field_index<Camel>("maxTokens"), 1u);
  EXPECT_EQ(field_index<Camel>("max_tokens"), std::nullopt);
  EXPECT_EQ(field_index<Kind>("name"), 1u);
  EXPECT_EQ(field_index<Wide>("a13"), 12u);
  EXPECT_EQ(field_index<Wide>("a14"), std::nullopt);
  EXPECT_EQ(field_prefix<Camel>(1), R"("maxTokens":)");
  EXPECT_EQ(field_prefix<Kind>(1), R"("label":)");
  EXPECT_EQ(field_prefix<Wide>(12), R"("a13":)");
  Camel c;
  c.api_key = "k";
  std::string by_hand = "{" + std::string(field_prefix<Camel>(0)) + quote(c.api_key) + "," +
                        std::string(field_prefix<Camel>(1)) + std::to_string(c.max_tokens) + "}";
  EXPECT_EQ(by_hand, to_text(c));
}

}  // namespace
