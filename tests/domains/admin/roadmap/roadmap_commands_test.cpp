// The roadmap commands against the local REST server on this process's own
// database, and against a loopback server for the answers it never gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/connection_store.h"
#include "domains/admin/roadmap/register.h"
#include "platform/store/store.h"
#include "support/json/value.h"
#include "testkit/command_harness.h"
#include "testkit/http_server.h"
#include "testkit/local_rest.h"
#include "testkit/paged_listing.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"
#include "testkit/temp.h"

namespace halvo::roadmap {
namespace {

using Json = json::Value;
using halvo::test::exec_sql;
using halvo::test::query;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Shared by item() and the tests that address the stored row, so request filters, fetched JSON and
// the database row can be compared with one value.
constexpr const char* kStoredId = "7b0c0f8e-2f7a-4b53-9d1e-0c8f6a1b2c3d";

// Base fixture: a test starts without stored connection settings and drives the commands by name
// through the harness. Tests that need a server of their own derive nothing further; they start
// one and point the settings at it with store_settings().
class RoadmapCommands : public ::testing::Test {
 protected:
  // Both keys are written and saved before a command runs, because the commands read the address
  // and key from this store. The helper returns void since ASSERT_TRUE can only be used in a void
  // function.
  void store_settings(const std::string& url, const std::string& key) {
    auto s = store::Store::open(config::kConnectionStoreFile).value();
    s->set("SUPABASE_URL", url);
    s->set("SUPABASE_KEY", key);
    ASSERT_TRUE(s->save());
  }
  // A complete front-end item with all 14 fields. It mixes quotes, an ampersand, a non-ASCII tag,
  // a null and an empty list, so the round trip shows that escaping works and that null and []
  // stay distinct. The 2020 timestamps are far enough back to tell a value sent by the client from
  // one set by the database.
  static Json item() {
    return {{"id", kStoredId},
            {"type", "idea"},
            {"module", "Core & more"},
            {"title", "Ein Titel"},
            {"description", "Beschreibung \"zitiert\""},
            {"status", "open"},
            {"created_at", "2020-01-01T00:00:00Z"},
            {"updated_at", "2020-01-01T00:00:00Z"},
            {"priority", "high"},
            {"effort_estimate", nullptr},
            {"impact_score", "low"},
            {"tags", {"ui", "ß"}},
            {"linked_to", Json::array()},
            {"progress", 40}};
  }

  // Declared before the harness, so it is constructed first and destroyed last: the directories
  // outlive the commands that use them.
  halvo::test::ScopedDataDirs dirs;
  // The commands talk to loopback servers named in the stored settings.
  halvo::test::CommandHarness commands{halvo::test::loopback_outside(), {register_roadmap_commands}};
};

// Fixture for tests against a real database behind the local REST server. They can assert absolute
// row and request counts because SetUp empties both tables and builds a new server object.
class RoadmapOnLocalRest : public RoadmapCommands {
 protected:
  // The server must exist before its address can be stored and its database named. The tables are
  // emptied by direct SQL rather than through the commands, which keeps the request log clear for
  // tests that expect it to be empty or look at its first entry.
  void SetUp() override {
    HALVO_REQUIRE_PG();
    rest = std::make_unique<halvo::test::LocalRest>();
    rest->write_supabase_store();
    db = rest->database_url();
    exec_sql(db, "TRUNCATE roadmap_modules, roadmap_items");
  }
  // Held by pointer because the server is built in SetUp, after the database check, and not
  // together with the fixture.
  std::unique_ptr<halvo::test::LocalRest> rest;
  std::string db;
};

// The requests go through the room's HTTP client, never the process's.
TEST_F(RoadmapOnLocalRest, RequestsGoThroughTheRoomsClient) {
  // The stored settings name the running local server, so a request that bypassed this harness's
  // client would succeed and appear in the log. The refusal together with the zero count rules
  // that out.
  halvo::test::CommandHarness refused{halvo::test::outside(), {register_roadmap_commands}};
  EXPECT_THAT(refused.error("fetch_roadmap_modules"), HasSubstr("Connection refused"));
  EXPECT_THAT(refused.error("insert_roadmap_module", {{"name", "Core"}}), HasSubstr("Connection refused"));
  EXPECT_EQ(rest->server().requests().size(), 0u);
}

TEST_F(RoadmapOnLocalRest, ModulesAreInsertedListedAndDeletedByExactName) {
  // The names carry characters with a meaning of their own in a query string (&, =, #, + and
  // space), plus the empty name. An insert sends them in a JSON body; a delete has to put them
  // into the URL.
  for (const std::string name : {"a", "a&b", "a&b=c#d", "x + y", ""})
    ASSERT_EQ(commands.invoke("insert_roadmap_module", {{"name", name}}).value_or("error"), "null") << name;
  auto requests = rest->server().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().method, "POST");
  EXPECT_EQ(requests.front().body, R"([{"name":"a"}])");
  // No return preference is sent for a module insert. The item delete differs: it asks for the
  // deleted rows because it judges success by them.
  EXPECT_EQ(requests.front().header("Prefer"), "");

  EXPECT_EQ(commands.invoke("delete_roadmap_module", {{"name", "a&b=c#d"}}).value_or("error"), "null");
  // The value must be percent-encoded. Left raw, the filter for "a&b=c#d" would end at the
  // ampersand as name=eq.a and match module "a", while the # would begin a fragment.
  EXPECT_EQ(rest->server().requests().back().raw_query, "name=eq.a%26b%3Dc%23d");
  EXPECT_EQ(commands.invoke("delete_roadmap_module", {{"name", "x + y"}}).value_or("error"), "null");
  // Deleting a module that does not exist still succeeds, unlike deleting an item that does not
  // exist.
  EXPECT_EQ(commands.invoke("delete_roadmap_module", {{"name", "nobody"}}).value_or("error"), "null");
  auto names = Json::parse(commands.ok("fetch_roadmap_modules"));
  std::vector<std::string> got = names;
  // The request names no order, so the rows may arrive in any sequence. Five names went in and two
  // were deleted, which leaves three.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"", "a", "a&b"}));
  EXPECT_EQ(rest->server().requests().back().raw_query, "select=name");
  // A name already taken: the service's answer after the prefix.
  auto again = commands.invoke("insert_roadmap_module", {{"name", "a"}});
  ASSERT_FALSE(again);
  // The brace is the start of the JSON error body, which is passed on behind the prefix.
  EXPECT_THAT(again, HasError(StartsWith("Insert fehlgeschlagen: {")));
}

// A list shorter than a page is one request, and a command after another
// finds the connection the first one left open.
TEST_F(RoadmapOnLocalRest, AShortListIsOneRequestOnTheKeptConnection) {
  for (const std::string name : {"m1", "m2", "m3", "m4", "m5"})
    ASSERT_EQ(commands.invoke("insert_roadmap_module", {{"name", name}}).value_or("error"), "null") << name;
  // Taken after the five inserts, so the later comparison shows that the fetches opened no further
  // connection.
  const std::size_t connections = rest->server().connections_accepted();
  EXPECT_GE(connections, 1u);
  rest->server().clear_requests();
  for (int round = 0; round < 2; ++round) {
    auto names = Json::parse(commands.ok("fetch_roadmap_modules"));
    EXPECT_EQ(names.size(), 5u);
  }
  // Two rounds, two requests: asking for one more page to confirm the end of the list would raise
  // this count.
  EXPECT_EQ(rest->server().requests().size(), 2u);
  EXPECT_EQ(rest->server().connections_accepted(), connections);
}

TEST_F(RoadmapOnLocalRest, ItemInsertedUpdatedAndFetched) {
  ASSERT_EQ(commands.invoke("insert_roadmap_item", {{"item", item()}}).value_or("error"), "null");
  auto insert = rest->server().requests().back();
  // The client's timestamps are left out of the insert, so the database supplies them; the
  // comparison with the stored row further down relies on this.
  EXPECT_EQ(insert.body.find("created_at"), std::string::npos);
  EXPECT_TRUE(insert.body.starts_with(R"([{"id":")")) << insert.body;

  Json changed = item();
  changed["title"] = "Neuer Titel";
  changed["status"] = "in_progress";
  // Priority and tags held values before. The update has to send explicit nulls to clear them; if
  // it skipped null fields, the old values would survive and the final comparison would fail. The
  // progress value below is the lowest an i16 can hold.
  changed["priority"] = nullptr;
  changed["tags"] = nullptr;
  changed["progress"] = -32768;
  ASSERT_EQ(commands.invoke("update_roadmap_item", {{"item", changed}}).value_or("error"), "null");
  auto update = rest->server().requests().back();
  EXPECT_EQ(update.method, "PATCH");
  EXPECT_EQ(update.raw_query, std::string("id=eq.") + kStoredId);
  // The id selects the row in the query string and is kept out of the body, so an update does not
  // write the key column.
  EXPECT_EQ(update.body.find("\"id\""), std::string::npos);

  auto fetched = commands.invoke("fetch_roadmap_items");
  ASSERT_THAT(fetched, IsOk());
  auto items = Json::parse(*fetched);
  ASSERT_EQ(items.size(), 1u);
  auto stored = query(db, "SELECT to_char(created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US'), "
                          "updated_at > created_at FROM roadmap_items");
  const std::string created = *stored.rows[0][0];
  // The first 19 characters are the date and time down to whole seconds, as in
  // "2024-05-01T08:00:00". The fraction is cut off because the two sides may write it with a
  // different number of digits.
  EXPECT_TRUE(items[0]["created_at"].get<std::string>().starts_with(created.substr(0, 19))) << items[0];
  EXPECT_NE(items[0]["created_at"], "2020-01-01T00:00:00Z");
  // PostgreSQL prints a true boolean as "t". The update must have moved updated_at past
  // created_at, although the client sent the same old time for both.
  EXPECT_EQ(stored.rows[0][1], "t");
  // Every other field as sent, keys in the record's order.
  Json expected = changed;
  // The two times are set on the server side and cannot be predicted, so they are copied from the
  // answer before the whole item is compared.
  expected["created_at"] = items[0]["created_at"];
  expected["updated_at"] = items[0]["updated_at"];
  EXPECT_EQ(items[0], expected);
  EXPECT_TRUE(fetched->starts_with(std::string(R"([{"id":")") + kStoredId + R"(","type":"idea","module":)")) << *fetched;
}

TEST_F(RoadmapOnLocalRest, DeletingItemsAndOddRows) {
  // The table is empty, so the delete matches no row, and that is reported as an error. The Prefer
  // header checked next is what makes the service return the deleted rows, and so lets the command
  // notice.
  EXPECT_EQ(commands.error("delete_roadmap_item", {{"id", kStoredId}}), "Kein Datensatz gefunden oder RLS verweigert");
  EXPECT_EQ(rest->server().requests().back().header("Prefer"), "return=representation");
  ASSERT_EQ(commands.invoke("insert_roadmap_item", {{"item", item()}}).value_or("error"), "null");
  EXPECT_EQ(commands.invoke("delete_roadmap_item", {{"id", kStoredId}}).value_or("error"), "null");
  EXPECT_EQ(halvo::test::count_rows(db, "roadmap_items"), 0);

  // Rows written by someone else: type in capitals reads, an unknown type fails the listing.
  exec_sql(db, "INSERT INTO roadmap_items (type, module, title, status, progress) VALUES "
               "('Feature', 'M', 'T', 'DONE', 7)");
  auto items = Json::parse(commands.ok("fetch_roadmap_items"));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["type"], "feature");
  EXPECT_EQ(items[0]["status"], "done");
  EXPECT_EQ(items[0]["progress"], 7);
  EXPECT_TRUE(items[0]["tags"].is_null());
  // The readable row from before is still in the table, yet one unreadable row fails the whole
  // listing instead of being left out.
  exec_sql(db, "INSERT INTO roadmap_items (type, module, title) VALUES ('features', 'M', 'T')");
  EXPECT_EQ(commands.error("fetch_roadmap_items"), "Unbekannter Typ: features");
}

TEST_F(RoadmapOnLocalRest, BadArgumentsStopBeforeAnyRequest) {
  Json big = item();
  // 40000 lies above 32767, the largest i16, so the argument is rejected while it is being read.
  big["progress"] = 40000;
  auto r = commands.invoke("insert_roadmap_item", {{"item", big}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "invalid args `item` for command `insert_roadmap_item`: invalid value: integer `40000`, expected i16");
  Json old = item();
  old.erase("updated_at");
  EXPECT_EQ(commands.error("update_roadmap_item", {{"item", old}}),
            "invalid args `item` for command `update_roadmap_item`: missing field `updated_at`");
  EXPECT_EQ(commands.error("delete_roadmap_item", {{"id", 5}}),
            "invalid args `id` for command `delete_roadmap_item`: invalid type: integer `5`, expected a string");
  // The log covers all three calls above: arguments are checked before anything is sent.
  EXPECT_TRUE(rest->server().requests().empty());
}

TEST_F(RoadmapCommands, MissingSettingsAreReportedFirst) {
  // The URL is checked before the key. With nothing stored the URL is named; once only the URL is
  // stored the key is named, and no connection is tried, or the error would be an HTTP one.
  EXPECT_EQ(commands.error("fetch_roadmap_modules"), "SUPABASE_URL fehlt");
  auto s = store::Store::open(config::kConnectionStoreFile).value();
  s->set("SUPABASE_URL", "http://127.0.0.1:1");
  ASSERT_TRUE(s->save());
  EXPECT_EQ(commands.error("delete_roadmap_item", {{"id", "x"}}), "SUPABASE_KEY fehlt");
  store_settings(halvo::test::HttpServer::refused_base_url(), "k");
  auto refused = commands.invoke("fetch_roadmap_items");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused, HasError(StartsWith("HTTP-Fehler: error sending request")));
}

TEST_F(RoadmapCommands, AnswersTheLocalServerNeverGives) {
  halvo::test::HttpServer server;
  store_settings(server.base_url(), "k");
  // Entries without a string under "name" are skipped, not reported: a number, an object with
  // another key and a bare string drop out, leaving a and b in order.
  server.on("GET", "/rest/v1/roadmap_modules",
            halvo::test::paged_listing({R"({"name":"a"})", R"({"name":5})", R"({"other":"x"})", R"("s")",
                                        R"({"name":"b"})"}));
  EXPECT_EQ(commands.invoke("fetch_roadmap_modules").value_or("error"), R"(["a","b"])");
  EXPECT_EQ(server.requests().back().header("apikey"), "k");
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer k");

  // With an empty error body, nothing follows the prefix.
  server.on("GET", "/rest/v1/roadmap_items", 500, "");
  EXPECT_EQ(commands.error("fetch_roadmap_items"), "Abruf fehlgeschlagen: ");
  // Valid JSON that is not an array gets the same decoding error as text that is not JSON at all.
  for (std::string body : {R"({"rows":[]})", "kein JSON"}) {
    server.on("GET", "/rest/v1/roadmap_items", 200, body);
    auto r = commands.invoke("fetch_roadmap_items");
    ASSERT_FALSE(r);
    EXPECT_THAT(r, HasError(StartsWith("JSON-Parse-Fehler: error decoding response body: ")));
  }
  server.on("GET", "/rest/v1/roadmap_items", 200, "[]");
  EXPECT_EQ(commands.invoke("fetch_roadmap_items").value_or("error"), "[]");

  // Whether a row was deleted is judged by the text of the answer. After trimming surrounding
  // whitespace, exactly "[]" means none; "[ ]" and an empty body count as success.
  const std::vector<std::pair<std::string, bool>> deletes{
      {"[]", false}, {" \n [] \t\n", false}, {"[ ]", true}, {R"([{"id":"x"}])", true}, {"", true}};
  for (const auto& [body, ok] : deletes) {
    server.on("DELETE", "/rest/v1/roadmap_items", 200, body);
    // The id is not checked for UUID form here; it goes into the filter as given.
    auto r = commands.invoke("delete_roadmap_item", {{"id", "nicht-uuid"}});
    EXPECT_EQ(r.has_value(), ok) << "[" << body << "]";
    if (!ok) {
      EXPECT_EQ(r.error().text(), "Kein Datensatz gefunden oder RLS verweigert");
    }
  }
  EXPECT_EQ(server.requests().back().raw_query, "id=eq.nicht-uuid");
  server.on("DELETE", "/rest/v1/roadmap_items", 403, R"({"message":"nein"})");
  EXPECT_EQ(commands.error("delete_roadmap_item", {{"id", "x"}}), R"(Löschen fehlgeschlagen: {"message":"nein"})");
  server.on("PATCH", "/rest/v1/roadmap_items", 400, "kaputt");
  EXPECT_EQ(commands.error("update_roadmap_item", {{"item", item()}}), "Update fehlgeschlagen: kaputt");
}

// Behind a service whose row cap lies below the page size both lists come
// back whole and in order: each page starts where the last range ended.
TEST_F(RoadmapCommands, ListsAreReadWholeBehindACapBelowThePageSize) {
  halvo::test::HttpServer server;
  store_settings(server.base_url(), "k");
  std::vector<std::string> modules, items;
  for (long i = 0; i < halvo::test::kCappedRows; ++i) {
    modules.push_back(fmt::format(R"({{"name":"m{}"}})", i));
    Json row = item();
    // Padding to 12 digits keeps each id a well-formed UUID: row 7 ends in 000000000007. Item rows
    // with a malformed id would fail the listing.
    row["id"] = fmt::format("00000000-0000-4000-8000-{:012}", i);
    row["title"] = fmt::format("t{}", i);
    items.push_back(row.dump());
  }
  for (const auto& c : halvo::test::capped_listings()) {
    server.on("GET", "/rest/v1/roadmap_modules", halvo::test::paged_listing(modules, c.rules));
    server.on("GET", "/rest/v1/roadmap_items", halvo::test::paged_listing(items, c.rules));
    server.clear_requests();
    // A failed command becomes JSON null, whose size is 0, so the size check below fails and names
    // the listing instead of the parse throwing.
    const Json names = Json::parse(commands.invoke("fetch_roadmap_modules").value_or("null"));
    ASSERT_EQ(names.size(), modules.size()) << c.name;
    for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(names[i], "m" + std::to_string(i)) << c.name;
    ASSERT_EQ(server.request_count(), c.requests) << c.name;
    EXPECT_EQ(server.requests()[1].raw_query, "select=name") << c.name;
    server.clear_requests();
    const Json got = Json::parse(commands.invoke("fetch_roadmap_items").value_or("null"));
    ASSERT_EQ(got.size(), items.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i]["title"], "t" + std::to_string(i)) << c.name;
    ASSERT_EQ(server.request_count(), c.requests) << c.name;
    // The first page ended at row 499, so the second begins at 500 and still asks for a full 1000
    // rows. Stepping by the page size would start at 1000 and lose rows 500 to 999.
    EXPECT_EQ(halvo::test::ranges_asked(server)[1], "500-1499") << c.name;
  }
  // The capped page answered again is no end of the list.
  server.on("GET", "/rest/v1/roadmap_items", halvo::test::paged_listing(items, {.cap = 500, .repeats_from = 500}));
  EXPECT_EQ(commands.error("fetch_roadmap_items"),
            "Abruf fehlgeschlagen: Paging stopped: asked for rows 500-1499, the service answered rows from 0 (Range "
            "ignored)");
  // Nor is a total below the rows sent: a service that contradicts itself.
  server.on("GET", "/rest/v1/roadmap_modules", [&](const halvo::test::RecordedRequest& req, halvo::test::Reply& reply) {
    // stol stops at the dash, so "0-999" gives 0. The reply then holds 1000 rows but announces
    // "0-999/600", a total smaller than what was sent.
    const long from = std::stol(req.header("Range"));
    std::string body = "[";
    for (long i = from; i < from + 1000; ++i) body += fmt::format(R"({}{{"name":"m{}"}})", i > from ? "," : "", i);
    reply.body = body + "]";
    reply.headers.emplace_back("Content-Range", fmt::format("{}-{}/600", from, from + 999));
  });
  EXPECT_EQ(commands.error("fetch_roadmap_modules"),
            "Abruf fehlgeschlagen: Paging stopped: asked for rows 0-999, the service sent rows 0-999 of a list it "
            "named 600 rows long");
}

}  // namespace
}  // namespace halvo::roadmap
