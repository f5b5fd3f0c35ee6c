// JSON text into values and back: syntax errors with positions, number kinds, key order,
// escaping and the number forms of the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/json/json.h"
#include "support/json/numbers.h"
#include "testkit/result_matchers.h"

namespace {
namespace json = halvo::json;

using halvo::test::IsOk;

using namespace halvo::json;

std::string parse_error(std::string_view text) {
  auto r = parse(text);
  return r ? std::string("ok: ") + write(*r) : r.error().text();
}

TEST(JsonParse, SyntaxErrorsCarryLineAndColumn) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[ ", "EOF while parsing a list at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[]a", "trailing characters at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{1", "key must be a string at line 1 column 2"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\" 1", "expected `:` at line 1 column 6"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1 1", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulla", "trailing characters at line 1 column 5"},
      {"truz", "expected ident at line 1 column 4"},
      {"+", "expected value at line 1 column 1"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"00", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.a", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"-a", "invalid number at line 1 column 2"},
      {"1e1000", "number out of range at line 1 column 6"},
      {"100e777777777777777777777777777", "number out of range at line 1 column 14"},
      {"\"lol", "EOF while parsing a string at line 1 column 4"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u12x4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD83C\\uFFFF\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD83Cx\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\n\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"{\n  \"a\": [1,\n    2,,\n  ]\n}", "expected value at line 3 column 7"},
      // Faults after an escape, where the string is being unescaped.
      {"\"a\\n\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 5"},
      {"\"a\\nb", "EOF while parsing a string at line 1 column 5"},
      {"\"a\\n\xff\"", "invalid unicode code point at line 1 column 6"},
      {"\"a\\", "EOF while parsing a string at line 1 column 3"},
      {"\"\\u00e9\\x\"", "invalid escape at line 1 column 9"},
      {"[\"a\\tb\\/\", \"c\\\"d\\u00e9\\ud83d\\ude00\"]", "ok: [\"a\\tb/\",\"c\\\"dé😀\"]"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_error(text), want) << text;
}

TEST(JsonParse, NestingLimitOnBothRoads) {
  auto nested = [](int n) { return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']'); };
  EXPECT_TRUE(parse(nested(127)));
  EXPECT_EQ(parse_error(nested(129)), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(from_text<Value>(nested(129)).error().text(), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(from_text<std::vector<Value>>(nested(129)).error().text(), "recursion limit exceeded at line 1 column 128");

  // A value built in code is held to the same limit when read into a type.
  Value deep = Value::array();
  for (int i = 0; i < 140; ++i) deep = Value::array({deep});
  using Nested = std::vector<std::vector<std::vector<Value>>>;
  EXPECT_TRUE(from_value<Nested>(deep));
  Value v = 1;
  for (int i = 0; i < 129; ++i) v = Value::array({v});
  auto r = from_value<std::vector<Value>>(v);
  EXPECT_TRUE(r);  // Value elements are taken whole
}

TEST(JsonParse, NumberKindsStayApart) {
  auto v = parse(R"([3,3.0,-1,-0,18446744073709551615,18446744073709551616,1e2,-9223372036854775808])");
  ASSERT_THAT(v, IsOk());
  const auto& a = *v;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_float());
  EXPECT_TRUE(a[2].is_number_integer() && !a[2].is_number_unsigned());
  EXPECT_TRUE(a[3].is_number_float());  // -0 is the float -0.0
  EXPECT_TRUE(std::signbit(a[3].get<double>()));
  EXPECT_TRUE(a[4].is_number_unsigned());
  EXPECT_TRUE(a[5].is_number_float());
  EXPECT_TRUE(a[6].is_number_float());
  EXPECT_EQ(a[7].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(write(a), "[3,3.0,-1,-0.0,18446744073709551615,1.8446744073709552e19,100.0,-9223372036854775808]");
  auto tiny = parse("[1e-400,-1e-400,5e-324]");
  ASSERT_THAT(tiny, IsOk());
  EXPECT_EQ(write(*tiny), "[0.0,-0.0,5e-324]");
}

TEST(JsonParse, DuplicateKeysKeepTheLastAndKeysStandInByteOrder) {
  auto v = parse(R"({"b":1,"a":{"z":1,"Z":2,"é":3,"y":[{"d":1,"c":2}]},"b":2})");
  ASSERT_THAT(v, IsOk());
  EXPECT_EQ(write(*v), R"({"a":{"Z":2,"y":[{"c":2,"d":1}],"z":1,"é":3},"b":2})");
  Value built;
  built["settings"] = 1;
  built["Work"] = {{"b", true}, {"a", nullptr}};
  EXPECT_EQ(write(built), R"({"Work":{"a":null,"b":true},"settings":1})");
}

TEST(JsonWrite, StringEscapes) {
  std::string s = "q\" b\\ s/ \b\f\n\r\t \x01\x1f \x7f é 😀";
  EXPECT_EQ(quote(s), "\"q\\\" b\\\\ s/ \\b\\f\\n\\r\\t \\u0001\\u001f \x7f é 😀\"");
  EXPECT_EQ(quote("a\xff" "b"), "\"a\xEF\xBF\xBD" "b\"");
  auto back = parse(quote(s));
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(back->get<std::string>(), s);
  EXPECT_EQ(parse(R"("\u00e9\ud83d\ude00\/")")->get<std::string>(), "é😀/");
}

// Long strings with escapes (an answer inside a bridge frame) around the
// lengths where the reader hands its buffer over and the writer measures
// first, several in one document so that the reader's buffer is used again.
TEST(JsonWrite, LongStringsRoundTrip) {
  auto text = [](std::size_t length, char seed) {
    std::string s;
    while (s.size() < length) {
      s += "{\"path\":\"src/";
      s += seed;
      s += "\\x.ts\",\"n\":1}\n\t\x01é";
    }
    s.resize(length);
    if (static_cast<unsigned char>(s.back()) == 0xC3) s.back() = 'z';  // not half an "é"
    return s;
  };
  json::Value doc = json::Value::array();
  for (std::size_t length : {65535u, 65536u, 65537u, 300000u}) doc.push_back(text(length, 'a'));
  doc.push_back("short \"one\"");
  doc.push_back(std::string(70000, 'p'));  // no escape at all
  doc.push_back({{"k", text(100000, 'b')}, {"after", "x\\y"}});
  std::string written = write(doc);
  auto back = parse(written);
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(written, doc.dump());
  // The frame form: the answer's text as one string value.
  json::Value frame = {{"ok", true}, {"value", written}};
  auto frame_back = parse(write(frame));
  ASSERT_THAT(frame_back, IsOk());
  EXPECT_EQ((*frame_back)["value"].get<std::string>(), written);
}

// Plain text is passed over several bytes at a time: a byte that needs escaping is
// caught wherever it stands in such a stretch, at its start, inside or at its end.
TEST(JsonWrite, EscapesFoundAtEveryPlaceOfAPlainStretch) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"", "\\\""},          {"\\", "\\\\"},       {"\x1f", "\\u001f"},      {std::string(1, '\0'), "\\u0000"},
      {"\n", "\\n"},           {"\xff", "\xEF\xBF\xBD"}, {"\xC3", "\xEF\xBF\xBD"}, {"é", "é"},
      {"\x7f !#[]", "\x7f !#[]"},
  };
  for (const auto& [piece, escaped] : cases)
    for (std::size_t at = 0; at <= 20; ++at) {
      const std::string before(at, 'a'), after(20 - at, 'z');
      EXPECT_EQ(quote(before + piece + after), "\"" + before + escaped + after + "\"") << at << " " << escaped;
    }
  // Two in one stretch, the second only a few bytes after the first.
  EXPECT_EQ(quote("abcdefg\"hi\\jklmnop\x01qrstuvwxyz"), "\"abcdefg\\\"hi\\\\jklmnop\\u0001qrstuvwxyz\"");
}

TEST(JsonNumbers, DoubleForms) {
  const std::pair<double, const char*> cases[] = {
      {5.0, "5.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e20, "1.5e20"},
      {123456789012345680.0, "1.2345678901234568e17"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {7.700000000000001, "7.700000000000001"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(format_f64(v), want) << want;
  for (const auto& [v, want] : cases) EXPECT_EQ(to_text(v), want) << want;
  EXPECT_TRUE(to_value(std::nan("")).is_null());
}

TEST(JsonNumbers, FloatForms) {
  const std::pair<float, const char*> cases[] = {
      {36.6f, "36.6"},   {14.0f, "14.0"},   {0.3f, "0.3"},       {1e12f, "1000000000000.0"}, {1e13f, "1e13"},
      {1e-5f, "0.00001"}, {1e-6f, "0.000001"}, {1e-7f, "1e-7"}, {3.4028235e38f, "3.4028235e38"}, {std::nanf(""), "null"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(format_f32(v), want) << want;
  // Converted into a value, a float becomes the double of the same value.
  EXPECT_EQ(write(to_value(0.3f)), "0.30000001192092896");
  EXPECT_EQ(from_text<float>("1e300").value(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(from_text<float>("36.6").value(), 36.6f);
}

TEST(JsonNumbers, FixedAndDisplayForms) {
  EXPECT_EQ(format_fixed(2.25, 1), "2.2");
  EXPECT_EQ(format_fixed(2.35, 1), "2.4");
  EXPECT_EQ(format_fixed(1234.5678, 2), "1234.57");
  EXPECT_EQ(format_fixed(-0.04, 1), "-0.0");
  EXPECT_EQ(format_fixed(7, 0), "7");
  EXPECT_EQ(format_fixed(1e20, 1), "100000000000000000000.0");
  EXPECT_EQ(display_f64(1.0), "1");
  EXPECT_EQ(display_f64(0.25), "0.25");
  EXPECT_EQ(display_f64(1e20), "100000000000000000000");
  EXPECT_EQ(display_f64(1e-7), "0.0000001");
  EXPECT_EQ(display_f64(-3.5), "-3.5");
  EXPECT_EQ(display_f32(0.1f), "0.1");
  EXPECT_EQ(display_f64(std::nan("")), "NaN");
}

TEST(JsonRead, PrimitiveMismatchTexts) {
  EXPECT_EQ(from_text<std::uint32_t>("3.5").error().text(), "invalid type: floating point `3.5`, expected u32 at line 1 column 3");
  EXPECT_EQ(from_text<std::uint32_t>("-1").error().text(), "invalid value: integer `-1`, expected u32 at line 1 column 2");
  EXPECT_EQ(from_text<std::uint32_t>("4294967296").error().text(),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  EXPECT_EQ(from_text<std::int16_t>("-32769").error().text(), "invalid value: integer `-32769`, expected i16 at line 1 column 6");
  EXPECT_EQ(from_text<usize>("-2").error().text(), "invalid value: integer `-2`, expected usize at line 1 column 2");
  EXPECT_EQ(from_value<usize>(Value(2.5)).error().text(), "invalid type: floating point `2.5`, expected usize");
  EXPECT_EQ(from_value<isize>(Value(2.5)).error().text(), "invalid type: floating point `2.5`, expected isize");
  EXPECT_EQ(from_value<std::size_t>(Value(-1)).error().text(), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(from_text<std::uint32_t>("3.0").error().text(), "invalid type: floating point `3.0`, expected u32 at line 1 column 3");
  EXPECT_EQ(from_text<std::uint32_t>("1e16").error().text(), "invalid type: floating point `1e16`, expected u32 at line 1 column 4");
  EXPECT_EQ(from_text<double>("3").value(), 3.0);
  EXPECT_EQ(from_text<double>("\"40\"").error().text(), "invalid type: string \"40\", expected f64 at line 1 column 4");
  EXPECT_EQ(from_text<bool>("1").error().text(), "invalid type: integer `1`, expected a boolean at line 1 column 1");
  EXPECT_EQ(from_text<std::string>("[1]").error().text(), "invalid type: sequence, expected a string at line 1 column 0");
  EXPECT_EQ(from_text<std::string>("{}").error().text(), "invalid type: map, expected a string at line 1 column 0");
  EXPECT_EQ(from_text<std::string>("false").error().text(), "invalid type: boolean `false`, expected a string at line 1 column 5");
  EXPECT_EQ(from_text<std::optional<std::string>>("null").value(), std::nullopt);
  EXPECT_EQ((from_text<std::map<std::string, int>>("5").error().text()), "invalid type: integer `5`, expected a map at line 1 column 1");
  EXPECT_EQ(from_text<std::vector<int>>(R"("a\"b")").error().text(),
            "invalid type: string \"a\\\"b\", expected a sequence at line 1 column 6");
  // The found text in its debug form: controls, format characters and combining marks escaped.
  EXPECT_EQ(from_value<double>(Value("a\u200b\x01" "e\u0301\u00e9")).error().text(),
            "invalid type: string \"a\\u{200b}\\u{1}e\\u{301}\u00e9\", expected f64");

  EXPECT_EQ(from_value<std::uint32_t>(Value(3.5)).error().text(), "invalid type: floating point `3.5`, expected u32");
  EXPECT_EQ(from_value<std::uint32_t>(Value(-1)).error().text(), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(from_value<std::uint32_t>(Value(3)).value(), 3u);
  EXPECT_EQ(from_value<std::string>(Value()).error().text(), "invalid type: null, expected a string");
  EXPECT_EQ(from_value<std::vector<int>>(Value(5)).error().text(), "invalid type: integer `5`, expected a sequence");
  EXPECT_EQ((from_value<std::map<std::string, int>>(Value::array()).error().text()), "invalid type: sequence, expected a map");
}

TEST(JsonWrite, ContainersAndOrderedValues) {
  std::map<std::string, std::vector<std::optional<int>>> m{{"b", {1, std::nullopt}}, {"a", {}}};
  EXPECT_EQ(to_text(m), R"({"a":[],"b":[1,null]})");
  json::OrderedValue o;
  o["z"] = 1;
  o["a"] = 2.0;
  EXPECT_EQ(write(o), R"({"z":1,"a":2.0})");
}

TEST(JsonWrite, PrettyLayout) {
  std::map<std::string, std::vector<std::optional<int>>> m{{"b", {1, std::nullopt}}, {"a", {}}};
  EXPECT_EQ(to_pretty_text(m), "{\n  \"a\": [],\n  \"b\": [\n    1,\n    null\n  ]\n}");
  EXPECT_EQ(to_pretty_text(std::vector<int>{}), "[]");
  EXPECT_EQ(to_pretty_text(std::map<std::string, int>{}), "{}");
  // Structure characters inside strings, and escaped quotes, are left alone.
  std::vector<std::string> tricky{"a,b:{[\"]}", "\\"};
  EXPECT_EQ(to_pretty_text(tricky), "[\n  \"a,b:{[\\\"]}\",\n  \"\\\\\"\n]");
  EXPECT_EQ(from_text<std::vector<std::string>>(to_pretty_text(tricky)).value(), tricky);
}

}  // namespace
