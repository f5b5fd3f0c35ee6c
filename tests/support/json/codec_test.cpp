// Hand-written readers, enumerations and round trips of generated values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>

#include "support/json/json.h"
#include "testkit/result_matchers.h"

namespace {
namespace json = halvo::json;

using halvo::test::IsOk;

// Whole cents keep amounts exact, without floating-point rounding.
struct Money {
  std::int64_t cents = 0;
};

// The text needs exactly two characters after the dot: in "12.05" the dot is at 2 and the size is
// 5, which leaves 3, and 12 * 100 + 5 gives 1205. The reader reports no position itself; from_text
// adds it.
halvo::Result<Money> read_money(const halvo::json::Value& v) {
  if (!v.is_string()) return halvo::fail(halvo::json::invalid_type_text(v, "an amount like \"1.25\""));
  const auto& s = v.get_ref<const std::string&>();
  auto dot = s.find('.');
  if (dot == std::string::npos || s.size() - dot != 3) return halvo::fail("bad amount");
  return Money{std::stoll(s.substr(0, dot)) * 100 + std::stoll(s.substr(dot + 1))};
}
// A remainder below ten gets a leading zero, so 105 is written "1.05" and not "1.5", which the
// reader would refuse.
halvo::json::Value money_value(const Money& m) {
  return halvo::json::Value(std::to_string(m.cents / 100) + "." + (m.cents % 100 < 10 ? "0" : "") + std::to_string(m.cents % 100));
}

enum class Level { Low, High };

}  // namespace

// Specialisations cannot be declared inside the unnamed namespace, so it is closed here and opened
// again below.
template <>
struct halvo::json::Codec<Money> : halvo::json::ValueCodec<Money, read_money, money_value> {};

template <>
struct halvo::json::EnumNames<Level> {
  // The names are matched with their case, and error texts list them in this order.
  static constexpr std::array<std::pair<Level, std::string_view>, 2> values{{{Level::Low, "LOW"}, {Level::High, "HIGH"}}};
};

namespace {

using namespace halvo::json;

TEST(JsonCodec, HandWrittenReaderOnBothRoads) {
  EXPECT_EQ(from_text<Money>(R"("12.05")").value().cents, 1205);
  EXPECT_EQ(from_value<std::vector<Money>>(Value::array({"1.00", "0.10"})).value()[1].cents, 10);
  // The 7 stands at column 10; the reported column is the one just after it.
  EXPECT_EQ(from_text<std::vector<Money>>(R"(["1.00", 7])").error().text(),
            "invalid type: integer `7`, expected an amount like \"1.25\" at line 1 column 11");
  EXPECT_EQ(to_text(std::vector<Money>{{105}, {20000}}), R"(["1.05","200.00"])");
}

TEST(JsonCodec, EnumerationForms) {
  EXPECT_EQ(from_text<Level>(R"("HIGH")").value(), Level::High);
  // A variant without data is also accepted as an object with its name as the single key and null
  // as the value. Two keys are refused, as they would name two variants.
  EXPECT_EQ(from_text<Level>(R"({"LOW":null})").value(), Level::Low);
  EXPECT_EQ(from_value<Level>(Value{{"HIGH", nullptr}}).value(), Level::High);
  EXPECT_EQ(from_text<Level>(R"("high")").error().text(), "unknown variant `high`, expected `LOW` or `HIGH` at line 1 column 6");
  EXPECT_EQ(from_value<Level>(Value("x")).error().text(), "unknown variant `x`, expected `LOW` or `HIGH`");
  EXPECT_EQ(from_value<Level>(Value(1)).error().text(), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(from_value<Level>(Value{{"LOW", nullptr}, {"HIGH", nullptr}}).error().text(),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(to_text(Level::High), R"("HIGH")");
  EXPECT_EQ(write(to_value(std::map<std::string, Level>{{"a", Level::Low}})), R"({"a":"LOW"})");
}

TEST(JsonCodec, UnorderedMapsAndDescriptions) {
  // The key "a" appears twice and the later value, 3, wins.
  auto m = from_text<std::unordered_map<std::string, std::uint16_t>>(R"({"a":1,"b":2,"a":3})");
  ASSERT_THAT(m, IsOk());
  EXPECT_EQ(m->at("a"), 3);
  EXPECT_EQ(to_value(*m), (Value{{"a", 3}, {"b", 2}}));
  EXPECT_EQ(describe(Value(85.0)), "floating point `85.0`");
  EXPECT_EQ(describe(Value("a\tb")), "string \"a\\tb\"");
  EXPECT_EQ(describe(Value(-3)), "integer `-3`");
}

// Generated values written by the writer read back equal, through our parser and nlohmann's.
Value random_value(std::mt19937_64& rng, int depth) {
  // Kinds 6 and 7 nest further. Beyond depth 4 they are no longer drawn, so the recursion ends.
  std::uniform_int_distribution<int> kind(0, depth > 4 ? 5 : 7);
  switch (kind(rng)) {
    case 0: return nullptr;
    case 1: return rng() % 2 == 0;
    case 2: return static_cast<std::int64_t>(rng());
    case 3: return static_cast<std::uint64_t>(rng());
    case 4: {
      // Random bits reach tiny, huge and negative numbers that a uniform range would hardly give.
      // Infinities and NaN have no JSON form and are replaced.
      std::uint64_t bits = rng();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return std::isfinite(d) ? Value(d) : Value(0.5);
    }
    case 5: {
      std::string s;
      // Characters that need escaping are mixed with others that may stand as they are, including
      // multi-byte ones.
      const char* pieces[] = {"a", "\"", "\\", "/", "\n", "\x01", "\x1f", "é", "😀", " ", "\x7f", "\t"};
      for (int i = static_cast<int>(rng() % 8); i > 0; --i) s += pieces[rng() % 12];
      return s;
    }
    case 6: {
      Value a = Value::array();
      for (int i = static_cast<int>(rng() % 4); i > 0; --i) a.push_back(random_value(rng, depth + 1));
      return a;
    }
    default: {
      Value o = Value::object();
      for (int i = static_cast<int>(rng() % 4); i > 0; --i) o[std::string(1, static_cast<char>('a' + rng() % 26))] = random_value(rng, depth + 1);
      return o;
    }
  }
}

TEST(JsonCodec, GeneratedValuesRoundTrip) {
  // A fixed seed repeats the same values on every run, so a failure can be reproduced.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 500; ++i) {
    Value v = random_value(rng, 0);
    std::string text = write(v);
    auto ours = parse(text);
    ASSERT_THAT(ours, IsOk()) << " in " << text;
    EXPECT_EQ(*ours, v) << text;
    // Writing the parsed value again must give the identical text, which also catches number forms
    // that compare equal but print differently.
    EXPECT_EQ(write(*ours), text);
    EXPECT_EQ(Value::parse(text), v) << text;
  }
}

TEST(JsonCodec, DamagedTextNeverCrashes) {
  std::mt19937_64 rng(99);
  const std::string base = R"({"a":[1,2.5e3,-0,"x\u00e9\ud83d\ude00",{"b":null,"c":true}],"d":"\n"})";
  for (int i = 0; i < 3000; ++i) {
    std::string t = base;
    // One to three edits per round; the base is far longer than that, so the modulo below never
    // divides by zero.
    for (int k = static_cast<int>(rng() % 3) + 1; k > 0; --k) {
      std::size_t at = rng() % t.size();
      switch (rng() % 3) {
        case 0: t.erase(at, 1); break;
        // The literal has 14 characters, so index 14 picks its closing zero byte and puts a NUL
        // into the text.
        case 1: t.insert(at, 1, "{}[]\",:\\0e-.un"[rng() % 15]); break;
        default: t[at] = static_cast<char>(rng() % 256);
      }
    }
    auto r = parse(t);
    // Damage can still leave valid JSON, so success is allowed; a failure must name its position.
    // The typed read afterwards just has to return.
    if (!r) {
      EXPECT_NE(r.error().text().find(" at line "), std::string::npos) << t;
    }
    (void)from_text<std::map<std::string, Value>>(t);
  }
}

}  // namespace

namespace {

TEST(JsonCodec, InsertionOrderedValues) {
  json::OrderedValue o;
  o["z"] = 1e16;
  o["a"] = {{"y", 1}, {"b", 2}};
  // The ordered value keeps "z" before "a"; converting it to a plain value sorts the keys at both
  // levels.
  EXPECT_EQ(halvo::json::to_text(o), R"({"z":1e16,"a":{"y":1,"b":2}})");
  EXPECT_EQ(halvo::json::write(halvo::json::to_value(o)), R"({"a":{"b":2,"y":1},"z":1e16})");
}

}  // namespace
