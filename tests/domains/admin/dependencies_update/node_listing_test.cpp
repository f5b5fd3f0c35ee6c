// The package.json listing against a loopback npm registry through real npm's
// configuration, and the version cache beside the working folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deps_fixture.h"
#include "domains/admin/dependencies_update/services/listings.h"
#include "domains/admin/dependencies_update/services/npm_registry.h"
#include "domains/admin/dependencies_update/services/version_cache.h"
#include "support/json/json.h"
#include "support/time/clock.h"
#include "testkit/result_matchers.h"

#include <set>

namespace halvo::dependencies_update {
namespace {

using testing::DepsProject;
namespace fs = std::filesystem;
using ::testing::StartsWith;

// Lists the dependencies of a package.json and checks where each latest version comes from: the
// cache file, a loopback registry, or neither. The tests write a manifest, script the registry's
// replies, call the listing and then count the requests, which is how they tell a cached answer
// from a fresh one. The fixture's registry and cache file are shared by all calls within a test,
// so the order of scripting, listing and clock steps matters. The last test reads registry replies
// directly, without a project.
std::string latest_doc(const std::string& version) { return R"({"name":"x","version":")" + version + R"("})"; }

class NodeListing : public DepsProject {
 protected:
  Result<std::vector<DependencyInfo>> list() { return read_package_json_dependencies(outside, NodeJsManager::Npm); }
  // The cache lies in the parent of the project folder, not beside the manifest that write() puts
  // there.
  fs::path cache_file() const { return dir.path() / ".version_cache.json"; }
};

TEST_F(NodeListing, LatestVersionsComeFromTheRegistryThenFromTheCache) {
  write("package.json", R"({"dependencies":{"lodash":"^4.17.0"}})");
  registry.on("GET", "/lodash/latest", 200, latest_doc("4.17.21"));
  auto first = list();
  ASSERT_THAT(first, IsOk());
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].latest_version, "4.17.21");
  // "^4.17.0" admits everything from 4.17.0 up to but not including 5.0.0, so 4.17.21 is newer yet
  // not an update that the manifest shuts out.
  EXPECT_FALSE((*first)[0].is_outdated);
  ASSERT_EQ(registry.requests_to("/lodash/latest").size(), 1u);
  EXPECT_EQ(registry.requests_to("/lodash/latest")[0].header("User-Agent"), "Halvo-Dependencies-Update/2.0.0");

  // Within the cache's life nothing is asked again.
  registry.on("GET", "/lodash/latest", 200, latest_doc("5.0.0"));
  ASSERT_TRUE(list());
  // The registry now offers 5.0.0, so a count still at 1 shows that the second listing was served
  // from the file.
  EXPECT_EQ(registry.request_count(), 1u);

  // An expired cache is ignored and replaced.
  auto cache = json::from_text<VersionCache>(test::read_file(cache_file()));
  ASSERT_THAT(cache, IsOk());
  EXPECT_EQ(cache->versions, (std::map<std::string, std::string>{{"lodash", "4.17.21"}}));
  EXPECT_EQ(cache->cache_duration, 3600u);
  // Moving the stamp back by the whole duration makes the age at least 3600 seconds, which already
  // counts as expired.
  cache->timestamp -= 3600;
  std::ofstream(cache_file()) << json::to_text(*cache);
  auto later = list();
  ASSERT_THAT(later, IsOk());
  EXPECT_EQ((*later)[0].latest_version, "5.0.0");
  EXPECT_TRUE((*later)[0].is_outdated);
  EXPECT_EQ((*later)[0].update_type, UpdateType::Major);
  EXPECT_EQ(registry.request_count(), 2u);
  // The file is written indented by two spaces, and the new answer has taken the place of the old
  // one.
  EXPECT_NE(test::read_file(cache_file()).find("\n  \"versions\": {\n    \"lodash\": \"5.0.0\""), std::string::npos);
}

// The cache is stamped and expires by the room's clock, not the machine's.
TEST_F(NodeListing, TheCacheLivesAnHourOfTheRoomsClock) {
  time::TestClock clock(time::Instant{} + std::chrono::seconds(1740787200));
  const auto timed = outside.with_clock(clock);
  // Listing through timed instead of outside is what puts both the stamp and the expiry check on
  // the test clock.
  auto list_at = [&] { return read_package_json_dependencies(timed, NodeJsManager::Npm); };
  write("package.json", R"({"dependencies":{"lodash":"^4.17.0"}})");
  registry.on("GET", "/lodash/latest", 200, latest_doc("4.17.21"));
  ASSERT_THAT(list_at(), IsOk());
  auto cache = json::from_text<VersionCache>(test::read_file(cache_file()));
  ASSERT_THAT(cache, IsOk());
  EXPECT_EQ(cache->timestamp, 1740787200u);

  registry.on("GET", "/lodash/latest", 200, latest_doc("5.0.0"));
  // At an age of 3599 seconds the cache has one second left, so 4.17.21 is still returned although
  // the registry has moved on.
  clock.advance(std::chrono::seconds(3599));
  auto cached = list_at();
  ASSERT_THAT(cached, IsOk());
  EXPECT_EQ((*cached)[0].latest_version, "4.17.21");
  EXPECT_EQ(registry.request_count(), 1u);

  // This brings the age to exactly 3600, the first moment at which the cache is no longer used.
  clock.advance(std::chrono::seconds(1));
  auto expired = list_at();
  ASSERT_THAT(expired, IsOk());
  EXPECT_EQ((*expired)[0].latest_version, "5.0.0");
  EXPECT_EQ(registry.request_count(), 2u);
}

TEST_F(NodeListing, SectionsOrderAndDeclaredForms) {
  // The value of "b" is an object, so its declared version reads as unknown, and the array under
  // peerDependencies yields no rows instead of an error.
  write("package.json", R"({"dependencies":{"zod":"3.0.0","b":{"x":1}},"devDependencies":{"zod":"3.0.0"},)"
                        R"("peerDependencies":[],"optionalDependencies":{"opt":"~1.0.0"}})");
  // The two fields disagree on purpose: the listing must take 3.1.0 from dist-tags, not 3.0.1 from
  // version.
  registry.on("GET", "/zod/latest", 200, R"({"version":"3.0.1","dist-tags":{"latest":"3.1.0"}})");
  registry.on("GET", "/opt/latest", 404, "{}");
  registry.on("GET", "/b/latest", 200, "{}");
  auto r = list();
  ASSERT_THAT(r, IsOk());
  std::vector<std::string> seen;
  // Each row becomes one line of text, so a single comparison covers order, category, both
  // versions and the outdated mark. Rows are sorted by name inside a section, which puts b before
  // zod although the manifest has them the other way round.
  for (const auto& d : *r)
    seen.push_back(d.name + " " + std::string(json::Codec<PackageCategory>::name_of(d.category)) + " " +
                   d.current_version + " " + d.latest_version + (d.is_outdated ? " outdated" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"b Dependencies unknown unknown", "zod Dependencies 3.0.0 3.1.0 outdated",
                                            "zod DevDependencies 3.0.0 3.1.0 outdated",
                                            "opt OptionalDependencies ~1.0.0 unknown"}));
  EXPECT_EQ((*r)[1].update_type, UpdateType::Minor);
  // zod stands in two sections and gives two rows, but a name is looked up once per listing.
  EXPECT_EQ(registry.requests_to("/zod/latest").size(), 1u);
}

TEST_F(NodeListing, FailedLookUpsAreAskedAgainAnswersAreKept) {
  write("package.json", R"({"dependencies":{"gone":"1.0.0","broken":"1.0.0"}})");
  registry.on("GET", "/gone/latest", 404, R"({"error":"not found"})");
  registry.on("GET", "/broken/latest", 200, R"({"version":1})");
  // The second pass shows what the first one left in the cache: the 404 was stored as "unknown",
  // while the reply whose version is a number was not stored. Both rows read "unknown" either way,
  // so only the request counts below tell them apart.
  for (int i = 0; i < 2; ++i) {
    auto r = list();
    ASSERT_THAT(r, IsOk());
    for (const auto& d : *r) EXPECT_EQ(d.latest_version, "unknown") << d.name;
  }
  EXPECT_EQ(registry.requests_to("/gone/latest").size(), 1u);    // "unknown" is an answer
  EXPECT_EQ(registry.requests_to("/broken/latest").size(), 2u);  // a failure is not
}

TEST_F(NodeListing, AStalledRegistryEndsAtTheLimit) {
  // The limit of 300 ms is a tenth of the 3 second delay scripted below, so the slow look-up is
  // cut off long before its reply arrives.
  test::ScopedEnv limit{"HALVO_NPM_REGISTRY_TIMEOUT_MS", "300"};
  write("package.json", R"({"dependencies":{"slow":"1.0.0","quick":"1.0.0"}})");
  registry.on("GET", "/slow/latest", [](const test::RecordedRequest&, test::Reply& reply) {
    reply.delay = std::chrono::seconds(3);
    reply.body = latest_doc("2.0.0");
  });
  registry.on("GET", "/quick/latest", 200, latest_doc("2.0.0"));
  auto r = list();
  ASSERT_THAT(r, IsOk());
  // Rows come sorted by name, so quick is at index 0 although slow is declared first. Its answer
  // survives the other look-up's timeout, and the listing as a whole still succeeds.
  EXPECT_EQ((*r)[0].name, "quick");
  EXPECT_EQ((*r)[0].latest_version, "2.0.0");
  EXPECT_EQ((*r)[1].latest_version, "unknown");
  auto cache = json::from_text<VersionCache>(test::read_file(cache_file()));
  ASSERT_THAT(cache, IsOk());
  EXPECT_FALSE(cache->versions.contains("slow"));  // a failed look-up is asked again next time
}

TEST_F(NodeListing, ScopedNamesAreEscapedAndAskTheirScopesRegistry) {
  test::HttpServer scoped;
  // npm reads a scope's registry from this variable. Only @acme has one, so @types/node falls back
  // to the default registry.
  test::ScopedEnv scope{"npm_config_@acme:registry", scoped.base_url() + "/"};
  write("package.json", R"({"dependencies":{"@acme/ui":"1.0.0","@types/node":"20.0.0"}})");
  scoped.on("GET", "/*", 200, latest_doc("2.0.0"));
  registry.on("GET", "/*", 200, latest_doc("20.0.0"));
  auto r = list();
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ((*r)[0].latest_version, "2.0.0");
  EXPECT_EQ((*r)[1].latest_version, "20.0.0");
  ASSERT_EQ(scoped.request_count(), 1u);
  // The slash inside a scoped name has to be escaped, or the registry would see an extra path
  // segment; the @ stays as it is.
  EXPECT_EQ(scoped.requests()[0].target, "/@acme%2Fui/latest");
  ASSERT_EQ(registry.request_count(), 1u);
  EXPECT_EQ(registry.requests()[0].target, "/@types%2Fnode/latest");
}

// The registry the room's settings name wins over npm's configuration, for scoped names
// too, and the look-ups go through the room's HTTP client.
TEST_F(NodeListing, TheRegistryTheRoomsSettingsNameWinsOverNpmsOwn) {
  test::HttpServer named;
  named.on("GET", "/*", 200, latest_doc("2.0.0"));
  // Both servers answer any path, but with different versions, so a look-up that went to npm's
  // configured registry would show up as 9.0.0.
  registry.on("GET", "/*", 200, latest_doc("9.0.0"));
  test::ScopedEnv scope{"npm_config_@acme:registry", registry.base_url() + "/"};
  const test::FixedSettings settings{{"HALVO_NPM_REGISTRY_BASE_URL", named.base_url() + "/"}};
  write("package.json", R"({"dependencies":{"lodash":"1.0.0","@acme/ui":"1.0.0"}})");
  auto r = read_package_json_dependencies(outside.with_settings(settings), NodeJsManager::Npm);
  ASSERT_THAT(r, IsOk());
  ASSERT_EQ(r->size(), 2u);
  for (const auto& d : *r) EXPECT_EQ(d.latest_version, "2.0.0") << d.name;
  // Targets are gathered in a set so that the test does not depend on the order in which the
  // look-ups arrive.
  std::set<std::string> targets;
  for (const auto& request : named.requests()) targets.insert(request.target);
  EXPECT_EQ(targets, (std::set<std::string>{"/@acme%2Fui/latest", "/lodash/latest"}));
  EXPECT_EQ(registry.request_count(), 0u);
}

TEST_F(NodeListing, ManifestSearchAndItsFailures) {
  EXPECT_EQ(list().error().text(), "package.json not found in current directory or parent directories");
  // The parent's manifest is cut off in mid-object. The listing must report that parse error, not
  // go on searching as if the file were absent.
  std::ofstream(dir.path() / "package.json") << "{\"dependencies\": {";  // found as ../package.json
  EXPECT_THAT(list(), HasError(StartsWith("EOF while parsing")));
  write("src/package.json", R"({"name":"x"})");  // the parent's comes first
  EXPECT_FALSE(list());
  // With the parent's file gone the search reaches src/package.json, which has no dependency
  // sections and therefore gives an empty list, not an error.
  fs::remove(dir.path() / "package.json");
  auto empty = list();
  ASSERT_THAT(empty, IsOk());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(registry.request_count(), 0u);
}

class NodeListingWithoutNpm : public DepsProject {
 protected:
  NodeListingWithoutNpm() : DepsProject("") {}
};

// A missing npm does not fail the listing: the declared rows are still returned, and no registry
// is contacted.
TEST_F(NodeListingWithoutNpm, EveryLatestVersionIsUnknown) {
  write("package.json", R"({"dependencies":{"lodash":"^4.17.0"}})");
  auto r = read_package_json_dependencies(outside, NodeJsManager::Pnpm);
  ASSERT_THAT(r, IsOk());
  EXPECT_EQ((*r)[0].latest_version, "unknown");
  // The manager recorded in a row is the one the caller passed in; the manifest has no say in it.
  EXPECT_EQ(json::to_text((*r)[0].package_manager), R"({"NodeJs":{"manager":"Pnpm"}})");
  EXPECT_EQ(registry.request_count(), 0u);
}

TEST(RegistryReply, Readings) {
  // A 404 is decided by its status before the body is read, so a body that is not JSON does no
  // harm.
  EXPECT_EQ(*latest_from_reply(404, "not json"), "unknown");
  EXPECT_EQ(*latest_from_reply(200, R"({"version":"1.2.3"})"), "1.2.3");
  EXPECT_EQ(*latest_from_reply(200, R"({"version":"1.2.3","dist-tags":{"latest":"2.0.0"}})"), "2.0.0");
  EXPECT_EQ(*latest_from_reply(200, R"({})"), "unknown");
  // A null version counts as absent and gives "unknown", whereas a version of the wrong type,
  // below, is a failure. The difference decides whether the result may be cached.
  EXPECT_EQ(*latest_from_reply(200, R"({"version":null})"), "unknown");
  // Only the "latest" tag is used; another tag is not taken as a substitute.
  EXPECT_EQ(*latest_from_reply(200, R"({"dist-tags":{"next":"3.0.0"}})"), "unknown");
  EXPECT_FALSE(latest_from_reply(200, R"({"version":1})"));
  EXPECT_FALSE(latest_from_reply(200, "<html>"));
  // A repeated key is refused, not settled by taking the first or last value.
  EXPECT_FALSE(latest_from_reply(200, R"({"version":"1","version":"2"})"));
  EXPECT_FALSE(latest_from_reply(200, std::string(200, '[') + std::string(200, ']')));
}

}  // namespace
}  // namespace halvo::dependencies_update
