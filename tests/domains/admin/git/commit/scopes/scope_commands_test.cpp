// The scope detector and the scope commands, on the scope files of a temporary working folder.
#include <gtest/gtest.h>

#include "domains/admin/git/commit/register.h"
#include "domains/admin/git/commit/scopes/scope_config_file.h"
#include "domains/admin/git/commit/scopes/scope_detector.h"
#include "domains/admin/git/git_sandbox.h"
#include "support/json/value.h"
#include "support/time/clock.h"
#include "testkit/command_harness.h"
#include "testkit/outside.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::commit {
namespace {

using Json = json::Value;
namespace fs = std::filesystem;

// The config passed here must have globs and regexes that compile, because the result is used even
// after a failed expectation: a function that returns a value cannot use ASSERT. Tests of broken
// patterns call new_scope_detector themselves.
ScopeDetection detect_with(const ScopeConfig& c, const std::vector<std::string>& files) {
  auto d = new_scope_detector(c);
  EXPECT_THAT(d, IsOk());
  auto r = detect_commit_scope(*d, files);
  EXPECT_TRUE(r);
  return *r;
}

TEST(ScopeDetector, DefaultRules) {
  auto def = default_commit_scope_config();
  auto ui = detect_with(def, {"src/ui/button.tsx"});
  EXPECT_EQ(ui.primary, "ui");
  EXPECT_EQ(ui.confidence, 1.0);
  EXPECT_EQ(ui.margin, 1.0);
  EXPECT_EQ(ui.entropy, 0.0);
  ASSERT_EQ(ui.reasons.at("ui").size(), 1u);
  EXPECT_EQ(ui.reasons.at("ui")[0].rule, "glob: src/ui/**");

  // With no files at all, the formatting rule still gives "style" a score of 1. That name is not
  // on the default allowlist, so the primary scope falls back to "general" while the candidate
  // stays listed.
  auto empty = detect_with(def, {});
  ASSERT_EQ(empty.candidates.size(), 1u);
  EXPECT_EQ(empty.candidates[0].scope, "style");
  EXPECT_EQ(empty.primary, "general");
  EXPECT_EQ(empty.total_score, 1.0);

  auto none = detect_with(def, {"lib/x.go"});
  EXPECT_TRUE(none.candidates.empty());
  EXPECT_EQ(none.primary, "general");

  auto mocks = detect_with(def, {"src/ui/a/__mocks__/b.ts"});  // excluded from ui
  EXPECT_TRUE(mocks.candidates.empty());

  // A rename is recognised by the arrow in the entry. The list as a whole gets one refactor
  // reason, not one for each entry.
  auto renamed = detect_with(def, {"a -> b", "c → d"});
  EXPECT_EQ(renamed.reasons.at("refactor").size(), 1u);
  EXPECT_EQ(renamed.total_score, 2.0);

  // The defaults set docs_only_if_exclusive: docs leads the candidates here, but the source file
  // beside the two documents keeps it from becoming primary. Alone, a document does give "docs".
  auto docs = detect_with(def, {"docs/a.md", "docs/b.md", "lib/x.rs"});
  EXPECT_EQ(docs.candidates[0].scope, "docs");
  EXPECT_EQ(docs.primary, "general");
  auto docs_build = detect_with(def, {"docs/a.md", "docs/b.md", "docs/c.md", "vite.config.ts"});
  EXPECT_EQ(docs_build.primary, "build");
  EXPECT_EQ(detect_with(def, {"docs/a.md"}).primary, "docs");
  // Extensions are compared with their case, so an upper-case one does not count as code, while a
  // declaration file does.
  EXPECT_FALSE(has_code_files({"MAIN.RS"}));
  EXPECT_TRUE(has_code_files({"types.d.ts"}));
  // The word "format" in a folder name must not set off the formatting rule when the files are
  // ordinary code.
  EXPECT_FALSE(detect_with(def, {"src/format/date.ts", "src/app.ts"}).reasons.contains("style"));
}

TEST(ScopeDetector, WeightsRegexThresholdAndPolicy) {
  ScopeConfig c = default_commit_scope_config();
  c.scopes.clear();
  ScopeDefinition d;
  d.weight = 3;
  d.globs = {"lib/**"};
  // Each pattern that matches adds the weight once. For lib/core.rs the glob, "core" and "\.rs$"
  // match and "nomatch" does not, so the score is 3 x 3 = 9.
  d.regex = std::vector<std::string>{"core", "\\.rs$", "nomatch"};
  c.scopes["api-gateway"] = d;
  // "api-gateway" is not on this list itself, yet it is answered as the allowed name "api". The
  // candidates and reasons keep the full name.
  c.policy.only_allow = {"ui", "api"};
  auto r = detect_with(c, {"lib/core.rs"});
  EXPECT_EQ(r.candidates.at(0).score, 9.0);
  EXPECT_EQ(r.reasons.at("api-gateway")[0].rule, "glob: lib/**");
  EXPECT_EQ(r.primary, "api");
  EXPECT_EQ(detect_with(c, {"x/core"}).reasons.at("api-gateway")[0].rule, "regex: core");

  // A scope's own min_confidence is held against its raw score, not against the 0 to 1 share that
  // the config's top-level min_confidence limits. The glob alone gives 3, the glob and "core"
  // together give 6.
  c.scopes["api-gateway"].min_confidence = 5;
  EXPECT_TRUE(detect_with(c, {"lib/a.txt"}).candidates.empty());  // 3 < 5
  EXPECT_EQ(detect_with(c, {"lib/core.txt"}).candidates.size(), 1u);  // 6 >= 5
  // An empty allowlist allows no scope rather than every scope: the candidate is still found, but
  // the primary is "general".
  c.policy.only_allow.clear();
  EXPECT_EQ(detect_with(c, {"lib/core.txt"}).primary, "general");

  // Patterns are compiled when the detector is built, so a bad one fails there, before any file is
  // looked at, and the error names the glob.
  c.scopes["bad"] = ScopeDefinition{1, {"[oops"}};
  auto broken = new_scope_detector(c);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text(), "error parsing glob '[oops': unclosed character class; missing ']'");
  // The bad glob has to go first, so that the next failure can only come from the regex.
  c.scopes.erase("bad");
  c.scopes["api-gateway"].regex = std::vector<std::string>{"(unclosed"};
  EXPECT_FALSE(new_scope_detector(c));
}

// The order of the members matters: cwd is made from dir's path, and since members are destroyed
// in reverse, it is gone before the folder is.
class ScopeCommands : public ::testing::Test {
 protected:
  test::TempDir dir;
  git::testing::ScopedCwd cwd{dir.path()};
  test::CommandHarness commands{register_scope_commands};
};

TEST_F(ScopeCommands, DetectionAndReport) {
  auto d = commands.ok_json("detect_scope_advanced", {{"files", {"src/ui/button.tsx"}}});
  EXPECT_EQ(d["primary"], "ui");
  EXPECT_EQ(d["confidence"], 1.0);
  EXPECT_EQ(d["margin"], 1.0);
  EXPECT_EQ(d["entropy"], 0.0);
  EXPECT_EQ(d["reasons"]["ui"][0]["kind"], "Glob");

  auto report = commands.ok_json("generate_scope_report", {{"files", Json::array()}}).get<std::string>();
  EXPECT_EQ(report,
            "# Scope Detection Report\n\n**Primary Scope:** general\n**Confidence:** 100.00%\n**Margin:** 100.00%\n"
            "**Entropy:** 0.000\n\n## Top Candidates\n\n| Scope | Score | Probability |\n|-------|-------|-------------|\n"
            "| style | 1.00 | 100.00% |\n\n## File Reasons\n\n### style\n"
            "- `formatting/lint changes` (formatting detection: weight 1)\n\n");
  // A plain string is not taken as a list of one file; the arguments are refused before any
  // detection.
  EXPECT_NE(commands.error("detect_scope_advanced", {{"files", "src"}}).find("invalid args `files`"),
            std::string::npos);

  // The config is looked up again on each call: the same harness that just answered from the
  // defaults fails once this incomplete file exists.
  dir.write(".commit-scopes.yml", "version: 1\n");
  EXPECT_EQ(commands.error("generate_scope_report", {{"files", Json::array()}}),
            "Failed to load scope config: missing field `allow_multi`");
}

TEST_F(ScopeCommands, FilesLoadSaveAndDefault) {
  auto def = commands.ok("get_default_scope_config");
  // Without a file, loading answers the defaults and does not write them to disk.
  EXPECT_EQ(commands.ok_json("load_scope_config_command"), Json::parse(def));  // scopes in any order
  EXPECT_FALSE(fs::exists(dir / ".commit-scopes.yml"));

  EXPECT_EQ(commands.ok("save_scope_config_command", {{"config", Json::parse(def)}}), "null");
  std::string written = test::read_file(dir / ".commit-scopes.yml");
  EXPECT_TRUE(written.starts_with("version: 1\nallow_multi: false\n"));
  // The quotes are needed because YAML reserves "@" at the start of a plain value.
  EXPECT_NE(written.find("- '@team-ui'\n"), std::string::npos);
  EXPECT_EQ(commands.ok_json("load_scope_config_command"), Json::parse(def));

  // The nine characters of "weight: 3" are swapped for a fraction. A weight is a whole number, so
  // loading must fail instead of rounding, and the message names the type it wanted.
  std::string bad = written;
  bad.replace(bad.find("weight: 3"), 9, "weight: 2.5");
  dir.write(".commit-scopes.yml", bad);
  auto e = commands.error("load_scope_config_command");
  EXPECT_TRUE(e.starts_with("Failed to load scope config: ")) << e;
  EXPECT_NE(e.find("invalid type"), std::string::npos);
  EXPECT_NE(e.find("u32"), std::string::npos);

  dir.write(".commit-scopes.json", def);  // the broken YAML still wins
  EXPECT_FALSE(commands.invoke("load_scope_config_command"));
  // An empty YAML file still counts as the config: it is an error and does not hand over to the
  // JSON file. Only when the YAML file is gone is the JSON one read.
  dir.write(".commit-scopes.yml", "");
  EXPECT_FALSE(commands.invoke("load_scope_config_command"));
  fs::remove(dir / ".commit-scopes.yml");
  EXPECT_EQ(commands.ok_json("load_scope_config_command"), Json::parse(def));  // scopes in any order
  // Text after the JSON value makes the whole file invalid, even though the value before it is
  // complete.
  dir.write(".commit-scopes.json", def + " x");
  EXPECT_FALSE(commands.invoke("load_scope_config_command"));
  fs::remove(dir / ".commit-scopes.json");
  // A folder in place of the file can be neither read nor replaced, so loading and saving each
  // fail with their own prefix.
  fs::create_directory(dir / ".commit-scopes.yml");
  EXPECT_TRUE(commands.error("load_scope_config_command").starts_with("Failed to load scope config: "));
  EXPECT_TRUE(commands.error("save_scope_config_command", {{"config", Json::parse(def)}})
                  .starts_with("Failed to save scope config: "));
  fs::remove(dir / ".commit-scopes.yml");

  // An incomplete config is refused while the arguments are read, so no file may appear.
  EXPECT_NE(
      commands.error("save_scope_config_command", {{"config", {{"version", 1}}}}).find("missing field `allow_multi`"),
      std::string::npos);
  EXPECT_FALSE(fs::exists(dir / ".commit-scopes.yml"));
}

TEST_F(ScopeCommands, SavedTextsWithCharactersYamlCannotHoldRawLoadBack) {
  // Control characters, C1, line separators, non-characters and a BOM in every kind of string.
  Json config = commands.ok_json("get_default_scope_config");
  const std::string odd[] = {"a\u0081", "b\u0085c", "\u2028", "d\u2029", "e\uffff", "\ufeff", "f\x01\x7f", "\ufdd0g"};
  config["policy"]["only_allow"] = odd;
  config["scopes"]["ui"]["globs"] = odd;
  config["scopes"]["ui"]["owners"] = odd;
  // The same odd texts must survive as mapping keys, which the writer handles apart from list
  // items.
  config["scopes"]["x\u0085y"] = config["scopes"]["ui"];
  config["scopes"][std::string(2000, 's')] = config["scopes"]["ui"];  // longer than an implicit key may be
  EXPECT_EQ(commands.ok("save_scope_config_command", {{"config", config}}), "null");
  std::string written = test::read_file(dir / ".commit-scopes.yml");
  // None of these may stand in the file as its own bytes, so the writer has to escape them; the
  // load that follows shows that no character was lost on the way.
  for (std::string_view raw : {"\u0081", "\u0085", "\u2028", "\u2029", "\uffff", "\ufeff", "\x01", "\ufdd0"})
    EXPECT_EQ(written.find(raw), std::string::npos) << "raw in the file: " << Json(std::string(raw));
  EXPECT_EQ(commands.ok_json("load_scope_config_command"), config);
  // The globs of "ui" are now the odd texts, so no particular scope is expected, only that the
  // detector can still be built from them.
  EXPECT_TRUE(commands.ok("detect_scope_advanced", {{"files", {"src/ui/button.tsx"}}}).starts_with("{"));
}

TEST(ScopeConfigFile, ASaveThatWouldNotReadBackKeepsTheOldFile) {
  test::TempDir dir;
  auto good = default_commit_scope_config();
  ASSERT_TRUE(save_commit_scope_config(good, dir.path()));
  std::string before = test::read_file(dir / ".commit-scopes.yml");
  // The byte 0xFF occurs nowhere in valid UTF-8. The save must notice that its text would not give
  // the same config back and leave the file from the first save untouched.
  auto broken = good;
  broken.policy.only_allow.push_back("not UTF-8: \xff");  // no YAML text holds it
  auto s = save_commit_scope_config(broken, dir.path());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), "the scope config would not read back unchanged from YAML");
  EXPECT_EQ(test::read_file(dir / ".commit-scopes.yml"), before);
  auto loaded = load_commit_scope_config(dir.path());
  ASSERT_THAT(loaded, IsOk());
  EXPECT_EQ(*loaded, good);
}

TEST_F(ScopeCommands, ExcludeTakesAPathOutOfItsScope) {
  // Every field without a default is spelled out, since a missing one is an error; optional ones
  // such as owners and regex can be left out.
  dir.write(".commit-scopes.yml",
            "version: 1\nallow_multi: false\nmin_confidence: 0.6\nmin_margin: 0.15\nmax_entropy: 1.0\n"
            "scopes:\n  app:\n    weight: 1\n    globs: ['src/**']\n    excludes: ['src/gen/**']\n"
            "policy:\n  only_allow: [app]\n  docs_only_if_exclusive: false\n  deps_only_if_exclusive: false\n");
  auto kept = commands.ok_json("detect_scope_advanced", {{"files", {"src/a.ts"}}});
  EXPECT_EQ(kept["primary"], "app");
  auto excluded = commands.ok_json("detect_scope_advanced", {{"files", {"src/gen/a.ts"}}});
  EXPECT_TRUE(excluded["candidates"].empty());
}

TEST_F(ScopeCommands, ValidationAndOverride) {
  auto valid = commands.ok_json("validate_commit_message", {{"message", "feat: x"}, {"files", {"src/ui/a.tsx"}}});
  EXPECT_EQ(valid, Json::parse(R"({"valid":true,"scope":"ui","confidence":1.0,"margin":1.0,"entropy":0.0,"warnings":[],"suggestions":[]})"));
  // ui 3, api 3, docs 1: confidence 3/7, margin 0.
  auto weak = commands.ok_json("validate_commit_message",
                               {{"message", ""}, {"files", {"src/ui/a.tsx", "src/api/b.ts", "docs/c.md"}}});
  EXPECT_EQ(weak["valid"], false);
  // The limits shown are the default min_confidence 0.6 and min_margin 0.15. The list is compared
  // whole, so the empty message must add no warning of its own.
  EXPECT_EQ(weak["warnings"], Json::parse(R"x(["Confidence too low: 42.86% (min: 60.00%)","Margin too small: 0.00% (min: 15.00%)"])x"));
  EXPECT_EQ(weak["suggestions"][1], "Review changed files for better scope classification");

  // "general" is what detection falls back to, not a scope a user may choose. Names are also
  // compared with their case, as "UI" shows.
  EXPECT_EQ(
      commands.error("override_scope", {{"files", {"src/ui/a.tsx"}}, {"overrideScope", "general"}, {"reason", ""}}),
      "Scope 'general' is not in allowlist");
  EXPECT_EQ(commands.error("override_scope", {{"files", {"src/ui/a.tsx"}}, {"overrideScope", "UI"}, {"reason", ""}}),
            "Scope 'UI' is not in allowlist");
  // The raw text is checked before parsing, because a parsed value would hide the order of the
  // keys and the difference between 1.0 and 1.
  std::string raw = commands.ok("override_scope", {{"files", {"docs/a.md"}}, {"overrideScope", "ui"}, {"reason", ""}});
  EXPECT_NE(raw.find(R"(,"confidence":1.0,"margin":1.0,"entropy":0.0,"audit_log":)"), std::string::npos) << raw;
  auto o = Json::parse(raw);
  EXPECT_EQ(o["original"]["primary"], "docs");
  EXPECT_EQ(o["override_scope"], "ui");
  // The time is not fixed in this test, so only the first two digits of the year are compared.
  EXPECT_TRUE(o["audit_log"].get<std::string>().starts_with("Override: docs -> ui (reason: ) at 20")) << o["audit_log"];
  EXPECT_NE(o["audit_log"].get<std::string>().find("+00:00"), std::string::npos);
}

// An override is dated by the clock the room was built with.
TEST(ScopeOverride, IsDatedByTheRoomsClock) {
  test::TempDir dir;
  git::testing::ScopedCwd cwd{dir.path()};
  // The clock must be declared before the harness, whose lambda holds it by reference. The value
  // is 20148 whole days after the epoch, hence midnight in the expected text.
  time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200));  // 2025-03-01
  test::CommandHarness commands{
      [&](shell::Dispatcher& d) { register_scope_commands(d, test::outside().with_clock(clock)); }};
  auto o = commands.ok_json("override_scope", {{"files", {"docs/a.md"}}, {"overrideScope", "ui"}, {"reason", "r"}});
  EXPECT_EQ(o["audit_log"], "Override: docs -> ui (reason: r) at 2025-03-01T00:00:00+00:00");
}

}  // namespace
}  // namespace halvo::commit
