// The YAML reader: one document, scalar resolution by style, anchors with a bounded
// expansion, duplicate keys and empty values reported to the caller; the scalar writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support/yaml/yaml.h"
#include "testkit/result_matchers.h"

namespace halvo::yaml {
namespace {

using json::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

Value value_of(std::string_view text) {
  auto d = parse(text);
  EXPECT_THAT(d, IsOk()) << text;
  return d ? d->value : Value();
}

TEST(YamlReader, ScalarsByStyle) {
  struct Case {
    std::string_view text;
    Value expected;
  };
  const Case cases[] = {
      {"a: 1", Value{{"a", 1}}},
      {"a: '1'", Value{{"a", "1"}}},
      {"a: \"true\"", Value{{"a", "true"}}},
      {"a: -1", Value{{"a", -1}}},
      {"a: 4294967296", Value{{"a", 4294967296ull}}},
      {"a: 2.5", Value{{"a", 2.5}}},
      {"a: 1e3", Value{{"a", 1000.0}}},
      {"a: .5", Value{{"a", 0.5}}},
      {"a: 0x1F", Value{{"a", 31}}},
      {"a: True", Value{{"a", true}}},
      {"a: FALSE", Value{{"a", false}}},
      {"a: yes", Value{{"a", "yes"}}},
      {"a: ~", Value{{"a", nullptr}}},
      {"a: Null", Value{{"a", nullptr}}},
      {"a: ''", Value{{"a", ""}}},
      {"a: src/ui/**", Value{{"a", "src/ui/**"}}},
      {"a: !!str 12", Value{{"a", "12"}}},
      {"a: |\n  x\n  y\n", Value{{"a", "x\ny\n"}}},
      {"a:\n- x\n- 'y'\n", Value{{"a", {"x", "y"}}}},
      {"a: [1, b]", Value{{"a", {1, "b"}}}},
      {"---\na: 1\n...\n", Value{{"a", 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(value_of(c.text), c.expected) << c.text;
  auto inf = value_of("a: .inf\nb: -.Inf\nc: .nan\n");
  EXPECT_TRUE(std::isinf(inf["a"].get<double>()) && inf["a"].get<double>() > 0);
  EXPECT_TRUE(std::isinf(inf["b"].get<double>()) && inf["b"].get<double>() < 0);
  EXPECT_TRUE(std::isnan(inf["c"].get<double>()));
}

TEST(YamlReader, DocumentsAndErrors) {
  for (std::string_view text : {"", "# only a comment\n", "   \n"}) {
    auto d = parse(text);
    ASSERT_FALSE(d) << text;
    EXPECT_THAT(d, HasError(StartsWith("no YAML document")));
  }
  auto two = parse("a: 1\n---\nb: 2\n");
  ASSERT_FALSE(two);
  EXPECT_THAT(two, HasError(HasSubstr("second one at line 2")));
  auto bad = parse("a: [1, 2\n");
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad, HasError(HasSubstr(" at line ")));
  EXPECT_FALSE(parse("a: *nothing\n"));
  EXPECT_FALSE(parse("? [a]\n: 1\n"));  // a key that is no scalar
  std::string deep(200, '[');
  auto nested = parse(deep);
  ASSERT_FALSE(nested);
  EXPECT_THAT(nested, HasError(StartsWith("recursion limit exceeded")));
}

TEST(YamlReader, AnchorsAndTheirBound) {
  EXPECT_EQ(value_of("base: &b {x: 1}\nuse: *b\nlist: &l [a]\nagain: *l\n"),
            (Value{{"base", {{"x", 1}}}, {"use", {{"x", 1}}}, {"list", {"a"}}, {"again", {"a"}}}));
  // Nine levels of ten aliases each would make a billion nodes.
  std::string laughs = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char c = 'b'; c <= 'i'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    laughs += std::string(1, c) + ": &" + c + " [*" + prev;
    for (int i = 0; i < 9; ++i) laughs += ", *" + prev;
    laughs += "]\n";
  }
  auto d = parse(laughs);
  ASSERT_FALSE(d);
  EXPECT_THAT(d, HasError(StartsWith("document too large after expanding aliases")));

  // Few nodes, much text: one 1 MiB scalar behind three levels of ten aliases would be 1 GiB.
  std::string big = "a: &a " + std::string(1 << 20, 'x') + "\n";
  for (char c = 'b'; c <= 'd'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    big += std::string(1, c) + ": &" + c + " [*" + prev;
    for (int i = 0; i < 9; ++i) big += ", *" + prev;
    big += "]\n";
  }
  auto wide = parse(big);
  ASSERT_FALSE(wide);
  EXPECT_THAT(wide, HasError(StartsWith("document too large after expanding aliases at line 3")));
  // Keys repeated through aliases count too; a document without aliases is never refused for its size.
  Limits small;
  small.max_alias_bytes = 10;
  EXPECT_FALSE(parse("k: &k abcdef\n*k : 1\nm: {*k : 1}\n", small));
  EXPECT_TRUE(parse("a: " + std::string(100, 'x') + "\nb: &b x\nc: *b\n", small));
}

TEST(YamlReader, TextPlacesReadPlainScalarsAsTheirText) {
  // Items of `list` and the value of `name` are texts; elsewhere the core schema holds.
  TextPlaces text_at = [](const Path& p) {
    return (p.size() == 2 && p[0] == "list") || (p.size() == 1 && p[0] == "name");
  };
  auto d = parse("list: [404, 1.50, true, ~, 0x1F, '7', text]\nname: null\nother: [404, true]\n", text_at);
  ASSERT_THAT(d, IsOk());
  EXPECT_EQ(d->value, (Value{{"list", {"404", "1.50", "true", "~", "0x1F", "7", "text"}},
                             {"name", "null"},
                             {"other", {404, true}}}));
  // Through aliases the place where the copy lands decides, not where the anchor stood.
  auto aliased = parse("other: &o [1e3, [no, 2]]\nlist: *o\nname: &n 12\nmore: [*n, *o]\n", text_at);
  ASSERT_THAT(aliased, IsOk());
  EXPECT_EQ(aliased->value["other"], (Value{1000.0, {"no", 2}}));
  EXPECT_EQ(aliased->value["list"], (Value{"1e3", {"no", 2}}));
  EXPECT_EQ(aliased->value["name"], "12");
  EXPECT_EQ(aliased->value["more"], (Value{12, {1000.0, {"no", 2}}}));
  auto anchored_at_text = parse("list: &l [404, &i 5]\nother: [*l, *i]\n", text_at);
  ASSERT_THAT(anchored_at_text, IsOk());
  EXPECT_EQ(anchored_at_text->value, (Value{{"list", {"404", "5"}}, {"other", {{404, 5}, 5}}}));
}

TEST(YamlReader, DuplicatesAndEmptyValuesAreReported) {
  auto d = parse("a: 1\nm:\n  k: 1\n  k: 2\nempty:\nnull_value: ~\nlist:\n- \n");
  ASSERT_THAT(d, IsOk());
  EXPECT_EQ(d->value["m"]["k"], 2);  // the later value is kept
  ASSERT_EQ(d->duplicates.size(), 1u);
  EXPECT_EQ(d->duplicates[0].mapping, (Path{"m"}));
  EXPECT_EQ(d->duplicates[0].key, "k");
  EXPECT_EQ(d->duplicates[0].line, 4u);
  EXPECT_EQ(d->empty_plain, (std::vector<Path>{{"empty"}, {"list", "0"}}));
  EXPECT_TRUE(d->value["empty"].is_null());
}

TEST(YamlWriter, ScalarsReadBackAsTheSameString) {
  struct Case {
    std::string_view text, written;
  };
  const Case cases[] = {
      {"src/ui/**", "src/ui/**"}, {"**/*.sql", "'**/*.sql'"}, {"@team-ui", "'@team-ui'"},
      {"true", "'true'"},         {"null", "'null'"},         {"1.5", "'1.5'"},
      {"", "''"},                 {"it's", "it's"},           {"a: b", "'a: b'"},
      {"- x", "'- x'"},           {"tab\there", "\"tab\\there\""}, {"two\nlines", "\"two\\nlines\""},
      {"yes", "'yes'"},           {" lead", "' lead'"},       {"'q'", "'''q'''"},
      // what YAML cannot hold raw: C0, DEL, C1 (NEL among them), LS and PS, the BOM, non-characters
      {"a\x01", R"("a\x01")"},          {"a\x7f", R"("a\x7F")"},
      {"a\u0081", R"("a\x81")"},        {"a\u0085b", R"("a\x85b")"},
      {"a\u2028", R"("a\u2028")"},      {"\u2029", R"("\u2029")"},
      {"\ufeffa", R"("\uFEFFa")"},      {"a\uffff", R"("a\uFFFF")"},
      {"a\ufffe", R"("a\uFFFE")"},      {"\ufdd0", R"("\uFDD0")"},
      {"\U0001FFFF", R"("\U0001FFFF")"}, {"\"q\\\u0085", R"("\"q\\\x85")"},
      // what it can hold raw stays raw
      {"größe ü\u00a0\u2027", "größe ü\u00a0\u2027"}, {"\U0001F600 it's", "\U0001F600 it's"},
      {"'\u00e9'", "'''\u00e9'''"},
      {"...", "'...'"},             {"... more", "'... more'"}, {"a...", "a..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scalar(c.text), c.written) << c.text;
    for (std::string_view form : {"v: ", "- ", "v:\n- ", ""}) {
      std::string doc = std::string(form) + scalar(c.text) + "\n";
      auto back = parse(doc);
      ASSERT_THAT(back, IsOk()) << c.text;
      const Value& v = form == "v: "   ? back->value["v"]
                       : form == "- "  ? back->value[0]
                       : form.empty() ? back->value
                                      : back->value["v"][0];
      EXPECT_EQ(v, Value(std::string(c.text))) << doc;
    }
  }
  // Keys: implicit up to YAML's length limit for them, explicit beyond it.
  EXPECT_EQ(key("ui", 2), "  ui:");
  EXPECT_EQ(key("a: b", 0), "'a: b':");
  for (std::size_t n : {1000u, 1001u, 5000u}) {
    std::string long_key(n, 'k');
    auto back = parse("m:\n" + key(long_key, 2) + " 1\n" + key("next", 2) + "\n    x: 2\n");
    ASSERT_THAT(back, IsOk()) << n;
    EXPECT_EQ(back->value["m"][long_key], 1) << n;
    EXPECT_EQ(back->value["m"]["next"]["x"], 2) << n;
  }
  EXPECT_EQ(key(std::string(1001, 'k'), 2), "  ? " + std::string(1001, 'k') + "\n  :");

  EXPECT_EQ(float_text(1.0), "1.0");
  EXPECT_EQ(float_text(0.15), "0.15");
  EXPECT_EQ(float_text(0.000001), "1e-6");
  EXPECT_EQ(float_text(-INFINITY), "-.inf");
  EXPECT_EQ(float_text(NAN), ".nan");
}

// What YAML 1.1 readers take for something else than text (merge and value
// keys, their further numbers and time stamps) is quoted, as key and as value;
// what they take for text stays plain.
TEST(YamlWriter, QuotesWhatYaml11ReadersTakeForSomethingElse) {
  struct Case {
    std::string_view text, written;
  };
  const Case yaml11[] = {
      {"<<", "'<<'"},           {"=", "'='"},                 {"0b101", "'0b101'"},
      {"-0b1_0", "'-0b1_0'"},   {"1_000", "'1_000'"},         {"0x_1F", "'0x_1F'"},
      {"1:30", "'1:30'"},       {"-190:20:30.15", "'-190:20:30.15'"}, {"1_0.5_0", "'1_0.5_0'"},
      {"1.", "'1.'"},           {".", "'.'"},                 {"2001-12-14", "'2001-12-14'"},
      {"2001-1-4t21:59:43.10-05:00", "'2001-1-4t21:59:43.10-05:00'"},
      {"2001-12-14 21:59:43.10 -5", "'2001-12-14 21:59:43.10 -5'"},
      {"off", "'off'"},         {"N", "'N'"},
      {"<<x", "<<x"},           {"a=b", "a=b"},               {"==", "=="},
      {"1.2.3", "1.2.3"},       {"12:60", "12:60"},           {"1:2:x", "1:2:x"},
      {"v1_000", "v1_000"},     {"2001-12", "2001-12"},       {"2001-12-14x", "2001-12-14x"},
      {"1e", "1e"},             {"0b", "0b"},                 {"0x", "0x"},
  };
  for (const auto& c : yaml11) {
    EXPECT_EQ(scalar(c.text), c.written) << c.text;
    EXPECT_EQ(key(c.text, 2), "  " + std::string(c.written) + ":") << c.text;
    auto back = parse("m:\n" + key(c.text, 2) + " " + scalar(c.text) + "\n");
    ASSERT_THAT(back, IsOk()) << c.text;
    EXPECT_EQ(back->value, (Value{{"m", {{std::string(c.text), std::string(c.text)}}}})) << c.text;
  }
  // Files written before, with the plain keys, still read as before.
  auto earlier = parse("scopes:\n  <<:\n    weight: 1\n  =:\n    weight: 2\n");
  ASSERT_THAT(earlier, IsOk());
  EXPECT_EQ(earlier->value["scopes"]["<<"]["weight"], 1);
  EXPECT_EQ(earlier->value["scopes"]["="]["weight"], 2);
}

}  // namespace
}  // namespace halvo::yaml
