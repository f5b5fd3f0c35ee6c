// The scope rule set: the built-in configuration, its YAML and JSON forms, and the reading
// rules of both.
#include <gtest/gtest.h>

#include <cmath>

#include "domains/admin/git/commit/scopes/scope_config.h"
#include "domains/admin/git/commit/scopes/scope_config_yaml.h"
#include "testkit/result_matchers.h"

namespace halvo::commit {
namespace {

// Gives the error text of a parse that must fail. If it succeeds, the test is marked failed and
// the empty string returned, so error() is never asked of a good result.
std::string yaml_error(std::string_view text) {
  auto r = parse_scope_config_yaml(text);
  EXPECT_FALSE(r) << text;
  return r ? "" : r.error().text();
}

// The smallest complete config, with some forms a hand-written file may have: a whole number for a
// float, an infinite limit, a list level with its key, an inline list and an unknown key. The
// tests below edit it by searching for exact fragments, so a change here must be made there too.
constexpr std::string_view kMinimal =
    "version: 1\nallow_multi: false\nmin_confidence: 1\nmin_margin: 0.1\nmax_entropy: .inf\n"
    "scopes:\n  ui:\n    weight: 3\n    globs:\n    - src/ui/**\n    description: skipped\n"
    "policy:\n  only_allow: [ui]\n  docs_only_if_exclusive: true\n  deps_only_if_exclusive: true\n";

TEST(ScopeConfigForms, DefaultRoundTripsThroughYamlAndJson) {
  auto def = default_commit_scope_config();
  std::string yml = write_scope_config_yaml(def);
  // Field order and number form are fixed: a float keeps its decimal point, as in 1.0. The scopes
  // in the middle are not compared as one text.
  EXPECT_TRUE(yml.starts_with("version: 1\nallow_multi: false\nmin_confidence: 0.6\nmin_margin: 0.15\nmax_entropy: 1.0\nscopes:\n"))
      << yml;
  // Optional fields that are not set are written as null instead of being left out.
  EXPECT_NE(yml.find("    owners:\n    - '@team-ui'\n    regex: null\n    min_confidence: null\n    requires_all: null\n"),
            std::string::npos) << yml;
  // Unquoted, a leading "*" would be read as a YAML alias.
  EXPECT_NE(yml.find("    - '**/*.sql'\n"), std::string::npos);
  EXPECT_TRUE(yml.ends_with("policy:\n  only_allow:\n  - ui\n  - api\n  - db\n  - infra\n  - build\n  - deps\n  - docs\n"
                            "  - tests\n  - security\n  docs_only_if_exclusive: true\n  deps_only_if_exclusive: true\n"));
  auto back = parse_scope_config_yaml(yml);
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, def);

  std::string js = json::to_text(def);
  // Only the head and the tail of the JSON are compared as text; the scopes between them are
  // covered by reading the whole back.
  EXPECT_TRUE(js.starts_with(R"({"version":1,"allow_multi":false,"min_confidence":0.6,"min_margin":0.15,"max_entropy":1.0,"scopes":{)"));
  EXPECT_TRUE(js.ends_with(R"("policy":{"only_allow":["ui","api","db","infra","build","deps","docs","tests","security"],"docs_only_if_exclusive":true,"deps_only_if_exclusive":true}})"));
  auto from_json = json::from_text<ScopeConfig>(js);
  ASSERT_THAT(from_json, IsOk());
  EXPECT_EQ(*from_json, def);
}

TEST(ScopeConfigForms, YamlReading) {
  auto c = parse_scope_config_yaml(kMinimal);
  ASSERT_THAT(c, IsOk());
  // A whole number is accepted for a float field, and the writer gives it back as 1.0.
  EXPECT_EQ(c->min_confidence, 1.0);
  EXPECT_TRUE(std::isinf(c->max_entropy));
  EXPECT_FALSE(c->scopes.at("ui").excludes.has_value());
  std::string written = write_scope_config_yaml(*c);
  EXPECT_NE(written.find("min_confidence: 1.0\n"), std::string::npos);
  EXPECT_NE(written.find("max_entropy: .inf\n"), std::string::npos);
  // The unknown key was skipped on reading, so it is lost on the next write.
  EXPECT_EQ(written.find("description"), std::string::npos);

  // Works on a copy, so the base stays intact for the next case, and replaces only the first
  // match. A fragment that is not in the text throws std::out_of_range.
  auto replace = [](std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string base(kMinimal);
  struct Case {
    std::string text, error_part;
  };
  // Each case breaks one rule and names a part of the expected message. 4294967296 is 2^32, one
  // more than a u32 holds. An empty text has no document, while "---" has an empty one that lacks
  // its first field. A policy given as a list is refused here, although the JSON form accepts
  // that.
  const Case failures[] = {
      {replace(base, "weight: 3", "weight: 2.5"), "invalid type: floating point `2.5`, expected u32"},
      {replace(base, "weight: 3", "weight: -1"), "invalid value: integer `-1`, expected u32"},
      {replace(base, "weight: 3", "weight: 4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {replace(base, "version: 1", "version: '1'"), "invalid type: string \"1\", expected u32"},
      {replace(base, "allow_multi: false", "allow_multi: false\nallow_multi: true"), "duplicate field `allow_multi`"},
      {replace(base, "    weight: 3\n", ""), "missing field `weight`"},
      {replace(base, "    globs:\n    - src/ui/**\n", "    globs: src/ui/**\n"), "expected a sequence"},
      {replace(base, "  deps_only_if_exclusive: true\n", ""), "missing field `deps_only_if_exclusive`"},
      {replace(base, "policy:\n  only_allow: [ui]\n  docs_only_if_exclusive: true\n  deps_only_if_exclusive: true\n",
               "policy:\n"), "missing field `only_allow`"},
      {replace(base, "policy:\n  only_allow: [ui]\n  docs_only_if_exclusive: true\n  deps_only_if_exclusive: true\n",
               "policy:\n- [ui]\n- true\n- true\n"), "invalid type: sequence, expected struct ScopePolicy"},
      {"---\n", "missing field `version`"},
      {"", "no YAML document"},
      {base + "---\n" + base, "second one"},
      // An empty value recorded under a scope that a later key of the same name made a list, or a
      // list whose empty item stands where a later mapping took its place: read, never a crash.
      {replace(base, "policy:", "  ui:\n    weight:\n  ui: [1]\npolicy:"),
       "invalid type: sequence, expected struct ScopeDefinition"},
      {replace(base, "policy:", "  ui:\n  - \n  ui: {weight: 1, globs: []}\n  ui: [x]\npolicy:"),
       "invalid type: sequence, expected struct ScopeDefinition"},
  };
  for (const auto& f : failures)
    EXPECT_NE(yaml_error(f.text).find(f.error_part), std::string::npos) << f.text << "\n=> " << yaml_error(f.text);

  // Unlike a repeated field, which is an error, a repeated scope name is allowed, and the later
  // definition replaces the earlier one whole.
  auto later = parse_scope_config_yaml(replace(base, "policy:", "  ui:\n    weight: 7\n    globs: []\npolicy:"));
  ASSERT_THAT(later, IsOk());
  EXPECT_EQ(later->scopes.at("ui").weight, 7u);  // a scope given twice keeps the later one

  // Four ways to be empty: globs is required and becomes an empty list, excludes without a value
  // and owners with "~" count as not set, and aliases with [] is set but empty. The writer keeps
  // that last difference.
  auto empties = parse_scope_config_yaml(
      replace(base, "    globs:\n    - src/ui/**\n", "    globs:\n    excludes:\n    aliases: []\n    owners: ~\n"));
  ASSERT_THAT(empties, IsOk());
  const auto& ui = empties->scopes.at("ui");
  EXPECT_TRUE(ui.globs.empty());
  EXPECT_FALSE(ui.excludes.has_value());
  EXPECT_EQ(ui.aliases, std::vector<std::string>{});
  EXPECT_FALSE(ui.owners.has_value());
  EXPECT_NE(write_scope_config_yaml(*empties).find("    aliases: []\n"), std::string::npos);

  // A scopes key without a value means no scopes, and is written back as an empty mapping.
  auto no_scopes = parse_scope_config_yaml(replace(base, "scopes:\n  ui:\n    weight: 3\n    globs:\n    - src/ui/**\n    description: skipped\n", "scopes:\n"));
  ASSERT_THAT(no_scopes, IsOk());
  EXPECT_TRUE(no_scopes->scopes.empty());
  EXPECT_NE(write_scope_config_yaml(*no_scopes).find("scopes: {}\n"), std::string::npos);
}

TEST(ScopeConfigForms, YamlListItemsAreStringsWhateverTheirForm) {
  // Inside a list, an unquoted item keeps its spelling: 1.50 does not become 1.5, nor 0x1F 31.
  // Even "~" and "null" are texts there, though as the value of a whole optional field they mean
  // not set. The numeric key becomes the scope name "404", and owners repeats the aliases through
  // the YAML anchor.
  auto c = parse_scope_config_yaml(
      "version: 1\nallow_multi: false\nmin_confidence: 1\nmin_margin: 0.1\nmax_entropy: 1\n"
      "scopes:\n  404:\n    weight: 3\n    globs: [404, 1.50, 0x1F, '7']\n    excludes: [true, ~, null]\n"
      "    aliases: &nums [-1, 1e3, .inf]\n    owners: *nums\n    regex: [FALSE]\n"
      "policy:\n  only_allow: [true, 404]\n  docs_only_if_exclusive: true\n  deps_only_if_exclusive: false\n");
  ASSERT_THAT(c, IsOk());
  const auto& d = c->scopes.at("404");
  EXPECT_EQ(d.globs, (std::vector<std::string>{"404", "1.50", "0x1F", "7"}));
  EXPECT_EQ(d.excludes, (std::vector<std::string>{"true", "~", "null"}));
  EXPECT_EQ(d.aliases, (std::vector<std::string>{"-1", "1e3", ".inf"}));
  EXPECT_EQ(d.owners, d.aliases);
  EXPECT_EQ(d.regex, std::vector<std::string>{"FALSE"});
  EXPECT_EQ(c->policy.only_allow, (std::vector<std::string>{"true", "404"}));
  // Writing must not turn these texts back into numbers, booleans or nulls.
  auto back = parse_scope_config_yaml(write_scope_config_yaml(*c));
  ASSERT_THAT(back, IsOk());
  EXPECT_EQ(*back, *c);
  // Numbers and booleans keep their types where the record wants them.
  EXPECT_NE(yaml_error("version: '1'\n").find("invalid type: string \"1\", expected u32"), std::string::npos);
}

TEST(ScopeConfigForms, JsonReading) {
  // JSON also accepts a record as an array of its values in field order. A scope takes eight: the
  // weight, the globs and six optional fields, here all null.
  auto positional = json::from_text<ScopeConfig>(
      R"([1,false,0.5,0.1,1,{"x":[1,["a"],null,null,null,null,null,null]},[["x"],true,false]])");
  ASSERT_THAT(positional, IsOk());
  EXPECT_EQ(positional->scopes.at("x").globs, std::vector<std::string>{"a"});
  // The positional form must be complete: a policy of two values is refused, with no default for
  // the third.
  auto short_policy = json::from_text<ScopeConfig>(R"([1,false,0.5,0.1,1,{},[["x"],true]])");
  ASSERT_FALSE(short_policy);
  EXPECT_NE(short_policy.error().text().find("invalid length 2, expected struct ScopePolicy with 3 elements"), std::string::npos);
  // A null does not stand for a number in a required float field.
  auto null_entropy = json::from_text<ScopeConfig>(R"([1,false,0.5,0.1,null,{},[["x"],true,true]])");
  ASSERT_FALSE(null_entropy);
  EXPECT_NE(null_entropy.error().text().find("expected f64"), std::string::npos);
  auto inf = default_commit_scope_config();
  // JSON has no number for infinity, so the limit is written as null, where YAML has .inf.
  inf.max_entropy = INFINITY;
  EXPECT_NE(json::to_text(inf).find(R"("max_entropy":null)"), std::string::npos);
}

}  // namespace
}  // namespace halvo::commit
