// The JSON forms of the dependency records and of the progress event.
#include <gtest/gtest.h>

#include "domains/admin/dependencies_update/models/progress_event.h"
#include "domains/admin/dependencies_update/models/records.h"
#include "support/time/clock.h"
#include "testkit/result_matchers.h"

namespace halvo::dependencies_update {
namespace {

// Pins the exact JSON text of the dependency records and progress events, and the error texts for
// input that does not fit. Most checks compare whole strings, so key order, null fields and number
// formatting are all part of what is fixed here. Reading is tested by parsing a text and writing
// the result back; the event builders are run on a fixed clock so that their stamps can be
// foretold.
TEST(DependencyRecords, ReadingAPackageManager) {
  struct Case {
    const char* json;
    const char* expect;  // the value written back, or the error text
  };
  // A variant without data may come as a bare string or as a key with null, and both are written
  // back as the bare string. NodeJs carries data and needs an object, where unknown keys such as
  // "extra" are dropped. Variant names are case-sensitive, so "npm" is refused.
  const Case cases[] = {
      {R"("Rust")", R"("Rust")"},
      {R"({"Rust":null})", R"("Rust")"},
      {R"({"NodeJs":{"manager":"Yarn","extra":1}})", R"({"NodeJs":{"manager":"Yarn"}})"},
      {R"({"NodeJs":{}})", "missing field `manager`"},
      {R"("NodeJs")", "invalid type: unit variant, expected struct variant"},
      {R"({"NodeJs":["Npm"]})", "invalid type: sequence, expected struct variant PackageManager::NodeJs"},
      {R"({"Rust":1})", "invalid type: integer `1`, expected unit"},
      {R"({"NodeJs":{"manager":"npm"}})", "unknown variant `npm`, expected one of `Pnpm`, `Npm`, `Yarn`"},
      {R"("Go")", "unknown variant `Go`, expected `NodeJs` or `Rust`"},
      {R"({"Rust":null,"NodeJs":null})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
  };
  for (const auto& c : cases) {
    auto m = json::from_value<PackageManager>(*json::parse(c.json));  // as a command argument is read
    EXPECT_EQ(m ? json::to_text(*m) : m.error().text(), c.expect) << c.json;
  }
  // A category carries no data, yet its object form obeys the same rule of a single key.
  EXPECT_EQ(json::from_value<PackageCategory>(*json::parse(R"({"Dependencies":null,"Workspace":null})")).error().text(),
            "invalid value: map, expected map with a single key");
}

TEST(DependencyRecords, WrittenForms) {
  // Only three fields are set, so the rest of the expected text shows the defaults: "unknown" for
  // the latest version, null for the optional texts and an empty list of issues.
  DependencyInfo d;
  d.name = "react";
  d.current_version = "^18.0.0";
  d.package_manager = PackageManager::nodejs(NodeJsManager::Pnpm);
  EXPECT_EQ(json::to_text(d),
            R"({"name":"react","current_version":"^18.0.0","latest_version":"unknown",)"
            R"("package_manager":{"NodeJs":{"manager":"Pnpm"}},"category":"Dependencies","description":null,)"
            R"("homepage":null,"repository":null,"license":null,"security_issues":[],"update_type":"None",)"
            R"("is_outdated":false,"is_vulnerable":false,"last_updated":null})");
  // Optional values left unset are written as null; their keys are not left out.
  EXPECT_EQ(json::to_text(PackageManagerInfo{PackageManager::rust(), false, {}, {}, {}}),
            R"({"manager":"Rust","is_available":false,"version":null,"config_file":null,"lock_file":null})");
  EXPECT_EQ(json::to_text(default_dependencies_config()),
            R"({"auto_update":false,"security_audit":true,"dry_run_default":true,"backup_before_update":true,)"
            R"("exclude_patterns":["node_modules","target",".git"],"include_patterns":["package.json","Cargo.toml"],)"
            R"("max_concurrent_updates":5})");
}

TEST(DependencyRecords, UpdateRequestNeedsAllFiveKeys) {
  // The five keys are present and "verbose" is an extra one, which is ignored whatever its type.
  auto ok = json::from_text<UpdateRequest>(
      R"({"packages":["a"],"package_manager":"Rust","operation":"Install","dry_run":true,"force":false,"verbose":1})");
  ASSERT_THAT(ok, IsOk());
  EXPECT_EQ(ok->operation, UpdateOperation::Install);
  // A missing key is noticed only when the object closes, so the column is that of the final
  // brace, here the 76th character.
  EXPECT_EQ(json::from_text<UpdateRequest>(R"({"packages":[],"package_manager":"Rust","operation":"Update","dry_run":true})")
                .error().text(),
            "missing field `force` at line 1 column 76");
  // Both "packages" and "force" are missing here; the error names only "packages". Without that
  // key and its comma the text is 14 characters shorter, hence column 62.
  EXPECT_EQ(json::from_text<UpdateRequest>(R"({"package_manager":"Rust","operation":"Update","dry_run":true})").error().text(),
            "missing field `packages` at line 1 column 62");
}

// Each event is stamped, in Unix seconds, by the clock it is made with.
TEST(ProgressEvents, Builders) {
  // The extra 900 milliseconds show that the stamp is cut to whole seconds, not rounded up to
  // 1740787201.
  const time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200) + std::chrono::milliseconds(900));
  // Checks the stamp first and then zeroes it, so the expected texts below can all end in
  // "timestamp":0.
  auto strip = [](UpdateProgressEvent e) {
    EXPECT_EQ(e.timestamp, 1740787200u);
    e.timestamp = 0;
    return json::to_text(e);
  };
  EXPECT_EQ(strip(UpdateProgressEvent::started(clock, 0)),
            R"({"event_type":"update_progress","status":"Started","message":"Starting update of 0 packages",)"
            R"("progress":{"current":0,"total":0,"percentage":0.0},"current_package":null,"timestamp":0})");
  EXPECT_EQ(strip(UpdateProgressEvent::in_progress(clock, 3, 4, "lodash")),
            R"({"event_type":"update_progress","status":"InProgress","message":"Updating package 3/4: lodash",)"
            R"("progress":{"current":3,"total":4,"percentage":75.0},"current_package":"lodash","timestamp":0})");
  // The comparison is exact, so the expected value has to be worked out in the same order: divide
  // first, then multiply by 100. Another order could differ in the last bit.
  EXPECT_EQ(UpdateProgressEvent::in_progress(clock, 1, 3, "x").progress->percentage, 1.0 / 3.0 * 100.0);
  // A total of zero gives 0.0 instead of a division by zero, which JSON could not represent.
  EXPECT_EQ(UpdateProgressEvent::in_progress(clock, 1, 0, "x").progress->percentage, 0.0);
  // The arguments are total, updated and failed; current is set to the total, so the bar reads 100
  // percent even though 2 of the 5 failed.
  EXPECT_EQ(strip(UpdateProgressEvent::completed(clock, 5, 3, 2)),
            R"({"event_type":"update_progress","status":"Completed","message":"Update completed: 3 updated, 2 failed",)"
            R"("progress":{"current":5,"total":5,"percentage":100.0},"current_package":null,"timestamp":0})");
  // A failure has no progress object at all, and the caller's text is used unchanged as the
  // message.
  EXPECT_EQ(strip(UpdateProgressEvent::failed(clock, "boom")),
            R"({"event_type":"update_progress","status":"Failed","message":"boom","progress":null,)"
            R"("current_package":null,"timestamp":0})");
}

}  // namespace
}  // namespace halvo::dependencies_update
