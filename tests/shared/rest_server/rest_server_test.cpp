/*
 * Runs a RestServer inside the test process against a PostgreSQL database and drives it over
 * loopback HTTP, checking the replies and, through direct SQL, what the requests left in the
 * tables. The fixture seeds four rows before each of its tests, and the expected names, counts and
 * ranges are worked out from those rows. Requests inside one test build on each other, so their
 * order matters. After the fixture's tests, two standalone tests set up their own server: one for
 * each of several database time zones, and one that runs the server as a child process and talks
 * to it through its port.
 */
#include "rest_server/rest_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/json/value.h"
#include "testkit/local_rest.h"
#include "testkit/pg.h"

#include <unistd.h>

namespace halvo::rest_server {
namespace {

using halvo::test::count_rows;
using halvo::test::exec_sql;
using halvo::test::query_value;
using Json = json::Value;

// Given to the server as its key and sent back by auth(), so the two agree by construction. Tests
// of refusal build their own headers instead.
constexpr const char* kServerKey = "test-service-key";

// GoogleTest makes a new fixture object for each test, so SetUp seeds the table again and no test
// sees rows changed by another. That is why the tests can count from four rows.
class RestServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    url_ = halvo::test::fresh_database_url();
    // Dropping first gives the same four rows even when the table already exists. The day column
    // and the day inside data differ in every row (apple has 2024-03-01 and 2024-03-05), so a
    // filter that confused the two would pick other rows. The NULLs in qty, day and data feed the
    // null cases, and the fixed created_at default allows exact comparison. Changing a row here
    // shifts expectations in nearly every fixture test.
    exec_sql(url_, R"sql(
      DROP TABLE IF EXISTS rs_items;
      CREATE TABLE rs_items (
        id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
        name text NOT NULL,
        qty int,
        day date UNIQUE,
        done boolean NOT NULL DEFAULT false,
        data jsonb,
        created_at timestamptz NOT NULL DEFAULT '2024-01-01T00:00:00Z');
      INSERT INTO rs_items (name, qty, day, done, data) VALUES
        ('apple', 3, '2024-03-01', true,  '{"day":"2024-03-05","level":"high"}'),
        ('Banana', 1, '2024-03-02', false, '{"day":"2024-03-01","level":"low"}'),
        ('cherry', NULL, '2024-03-03', false, NULL),
        ('date fruit', 7, NULL, true, '{"day":"2024-03-09"}');
    )sql");
    server_ = std::make_unique<RestServer>(Options{.database_url = url_, .api_key = kServerKey});
    // start() reports a problem as text and success as an empty string. The port is read from the
    // server afterwards, so the client has to be made after this line.
    ASSERT_EQ(server_->start(), "");
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    // A reply that takes longer than ten seconds ends as an empty Result, which the ASSERT_TRUE
    // checks catch before the reply is dereferenced.
    client_->set_read_timeout(10);
    client_->set_url_encode(false);  // targets go out exactly as written
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so server_ may still be null
    // here.
    if (server_) server_->stop();
  }

  // httplib::Headers is a multimap, so emplace adds to what the caller passed and replaces
  // nothing. A caller that put its own apikey in extra would send two, which is why the wrong-key
  // test does not go through here.
  httplib::Headers auth(httplib::Headers extra = {}) {
    extra.emplace("apikey", kServerKey);
    extra.emplace("Authorization", std::string("Bearer ") + kServerKey);
    return extra;
  }

  // The Result is false when no HTTP reply came at all; an error status such as 404 still gives a
  // true Result.
  httplib::Result get(const std::string& target, httplib::Headers extra = {}) {
    return client_->Get(target, auth(std::move(extra)));
  }

  // The names of a JSON array of rows, in order.
  static std::vector<std::string> names(const std::string& body) {
    std::vector<std::string> out;
    // A row without a name becomes "?", so it shows up as a difference in the compared lists
    // instead of being dropped.
    for (const auto& row : Json::parse(body)) out.push_back(row.value("name", std::string("?")));
    return out;
  }

  std::string url_;
  std::unique_ptr<RestServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

// Name order here puts capitals before small letters, so Banana precedes apple; the expected lists
// depend on that collation. Queries that can return several rows give an order, since SQL promises
// none without it.
TEST_F(RestServerTest, SelectWithFiltersAndOrder) {
  // NULL follows SQL rules: cherry has no qty, so qty=neq.7 leaves it out just as qty=eq.7 does.
  // In not.or=(qty.is.null,qty.gt.2), cherry meets the first condition, apple (3) and date fruit
  // (7) the second, and the negation leaves Banana (1). In
  // or=(qty.eq.1,and(done.is.true,qty.gt.5)), Banana meets the first branch and date fruit the
  // second, while apple is done but its 3 is too low.
  struct Case {
    std::string query;
    std::vector<std::string> names;
  } cases[] = {
      {"select=name&order=name.asc", {"Banana", "apple", "cherry", "date fruit"}},
      {"select=name&qty=gte.3&order=qty.desc", {"date fruit", "apple"}},
      {"select=name&qty=gt.1&qty=lt.7", {"apple"}},
      {"select=name&qty=lte.1", {"Banana"}},
      {"select=name&qty=eq.7", {"date fruit"}},
      {"select=name&qty=neq.7&order=qty.asc", {"Banana", "apple"}},
      {"select=name&qty=is.null", {"cherry"}},
      {"select=name&day=is.null", {"date fruit"}},
      {"select=name&data=not.is.null&order=name.desc", {"date fruit", "apple", "Banana"}},
      {"select=name&done=eq.true&order=qty.asc", {"apple", "date fruit"}},
      {"select=name&day=gte.2024-03-02&day=lt.2024-03-03T00:00:00Z", {"Banana"}},
      {"select=name&name=in.(apple,cherry)&order=name", {"apple", "cherry"}},
      {"select=name&or=(name.ilike.%25APP%25,name.ilike.*ERR*)&order=name", {"apple", "cherry"}},
      {"select=name&or=(qty.eq.1,and(done.is.true,qty.gt.5))&order=name", {"Banana", "date fruit"}},
      {"select=name&name=like.*fruit", {"date fruit"}},
      {"select=name&not.or=(qty.is.null,qty.gt.2)", {"Banana"}},
      {"select=name&or=(name.eq.apple,name.eq.\"date fruit\")&order=name", {"apple", "date fruit"}},
      {"select=name&name=not.in.(apple,Banana,cherry)", {"date fruit"}},
      {"select=name&data->>level=eq.low", {"Banana"}},
      {"select=name&data->>day=gte.2024-03-05&order=data->>day.desc", {"date fruit", "apple"}},
      {"select=name&order=qty.desc.nullslast&limit=2", {"date fruit", "apple"}},
      {"select=name&order=qty.asc.nullsfirst&limit=1&offset=0", {"cherry"}},
      {"select=name&order=name.asc&limit=2&offset=1", {"apple", "cherry"}},
      {"select=name&name=eq.it%27s%3B%20DROP%20TABLE%20rs_items", {}},
      {"select=name&name=eq.date+fruit", {"date fruit"}},
  };
  // In the pattern cases %25 decodes to a percent sign and * works as the same wildcard, so *ERR*
  // finds cherry when case is ignored. A plus in a value decodes to a space, which lets date+fruit
  // match "date fruit".
  for (const auto& c : cases) {
    auto r = get("/rest/v1/rs_items?" + c.query);
    ASSERT_TRUE(r) << c.query;
    // The status must be right before the body is read as rows, because an error reply is an
    // object and not an array of rows.
    ASSERT_EQ(r->status, 200) << c.query << ": " << r->body;
    EXPECT_EQ(names(r->body), c.names) << c.query;
  }
  // One case above carries a quote and a DROP TABLE statement inside a name. It must match nothing
  // and leave the four rows in place.
  EXPECT_EQ(count_rows(url_, "rs_items"), 4) << "filter values never reach SQL as text";
}

TEST_F(RestServerTest, SelectFormsOfColumns) {
  // This covers four forms in one select: a plain column, an alias before a JSON path, a path that
  // takes its last key as its name, and a cast. The day that returns is the one inside data,
  // 2024-03-05, not the column's 2024-03-01.
  auto r = get("/rest/v1/rs_items?select=name,level:data->>level,data->day,qty::text&name=eq.apple");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  // Comparing the raw text also fixes the order of the keys to that of the select list, and shows
  // that the cast turned qty into the string "3".
  EXPECT_EQ(r->body, R"([{"name":"apple","level":"high","day":"2024-03-05","qty":"3"}])");
  auto all = get("/rest/v1/rs_items?name=eq.apple");
  ASSERT_TRUE(all);
  const Json row = Json::parse(all->body).at(0);
  // The default was written with Z but returns with a numeric offset.
  EXPECT_EQ(row.at("created_at"), "2024-01-01T00:00:00+00:00");
  EXPECT_EQ(row.at("data"), (Json{{"day", "2024-03-05"}, {"level", "high"}}));
  EXPECT_EQ(row.at("qty"), 3);
  // Without a select parameter the row has every column of the table: id, name, qty, day, done,
  // data and created_at.
  EXPECT_EQ(row.size(), 7u);
}

TEST_F(RestServerTest, RangeHeaderPagesAndSingleObject) {
  // Both ends of a Range are inclusive and count from zero, so 0-1 asks for two rows. The total
  // shows as * because no count was requested, and the status stays 200 although more rows exist.
  auto p1 = get("/rest/v1/rs_items?select=name&order=name.asc", {{"Range", "0-1"}});
  ASSERT_TRUE(p1);
  EXPECT_EQ(p1->status, 200);
  EXPECT_EQ(names(p1->body), (std::vector<std::string>{"Banana", "apple"}));
  EXPECT_EQ(p1->get_header_value("Content-Range"), "0-1/*");
  auto p2 = get("/rest/v1/rs_items?select=name&order=name.asc", {{"Range", "2-3"}});
  EXPECT_EQ(names(p2->body), (std::vector<std::string>{"cherry", "date fruit"}));
  // A page past the last row gives an empty array. With no first or last row to name, the range
  // part of the header becomes * as well.
  auto p3 = get("/rest/v1/rs_items?select=name&order=name.asc", {{"Range", "1000-1999"}});
  EXPECT_EQ(p3->body, "[]");
  EXPECT_EQ(p3->get_header_value("Content-Range"), "*/*");

  auto one = get("/rest/v1/rs_items?select=name&qty=eq.3", {{"Accept", "application/vnd.pgrst.object+json"}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->status, 200);
  EXPECT_EQ(one->body, R"({"name":"apple"})");
  // The single-object media type needs exactly one row. Without a filter all four match, so the
  // reply is 406 and not the first row.
  auto many = get("/rest/v1/rs_items?select=name", {{"Accept", "application/vnd.pgrst.object+json"}});
  EXPECT_EQ(many->status, 406);
  EXPECT_EQ(Json::parse(many->body).at("code"), "PGRST116");
}

TEST_F(RestServerTest, InsertWithAndWithoutRepresentation) {
  auto plain = client_->Post("/rest/v1/rs_items", auth(), R"({"name":"fig","qty":2,"day":"2024-04-01"})",
                             "application/json");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 201);
  EXPECT_EQ(plain->body, "");
  // The reply has no body to inspect, so the stored row is read straight from the database.
  EXPECT_EQ(query_value(url_, "SELECT qty::text FROM rs_items WHERE name = 'fig'"), "2");

  auto rep = client_->Post("/rest/v1/rs_items", auth({{"Prefer", "return=representation"}}),
                           R"({"name":"grape","data":{"a":[1,2]},"done":true})", "application/json");
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->status, 201);
  const Json rows = Json::parse(rep->body);
  // Even when the request body is one object, the representation is an array, here with one
  // element.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("name"), "grape");
  EXPECT_EQ(rows[0].at("data"), (Json{{"a", {1, 2}}}));
  EXPECT_EQ(rows[0].at("qty"), nullptr);
  // The id comes from the column default and not from the request, so comparing it with the stored
  // value shows that the reply describes the row really written.
  EXPECT_EQ(query_value(url_, "SELECT id::text FROM rs_items WHERE name = 'grape'"), rows[0].at("id").get<std::string>());

  // The select parameter trims the returned rows without affecting what is stored.
  auto bulk = client_->Post("/rest/v1/rs_items?select=name", auth({{"Prefer", "return=representation"}}),
                            R"([{"name":"kiwi","qty":1},{"name":"lime","qty":null}])", "application/json");
  ASSERT_TRUE(bulk);
  EXPECT_EQ(bulk->status, 201);
  EXPECT_EQ(Json::parse(bulk->body), Json::parse(R"([{"name":"kiwi"},{"name":"lime"}])"));
  // Four seeded rows plus fig, grape, kiwi and lime.
  EXPECT_EQ(count_rows(url_, "rs_items"), 8);
}

TEST_F(RestServerTest, InsertErrorsLeaveTheTableAlone) {
  // Codes starting with PGRST follow the PostgREST interface, while the five-character ones are
  // PostgreSQL SQLSTATE values. The first case is refused because its two objects have different
  // keys; the columns parameter, tested further down, lifts that demand.
  struct Case {
    std::string target, body;
    int status;
    std::string code;
  } cases[] = {
      {"/rest/v1/rs_items", R"([{"name":"a"},{"name":"b","qty":1}])", 400, "PGRST102"},
      {"/rest/v1/rs_items", R"({"name":"a","nope":1})", 400, "PGRST204"},
      {"/rest/v1/rs_items", R"({"qty":1})", 400, "23502"},
      {"/rest/v1/rs_items", R"({"name":"a","qty":"many"})", 400, "22P02"},
      {"/rest/v1/rs_items", R"({"name":"dup","day":"2024-03-01"})", 409, "23505"},
      {"/rest/v1/rs_items", "not json", 400, "PGRST102"},
      {"/rest/v1/no_such_table", R"({"name":"a"})", 404, "PGRST205"},
  };
  for (const auto& c : cases) {
    auto r = client_->Post(c.target, auth(), c.body, "application/json");
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, c.status) << c.body << ": " << r->body;
    const Json err = Json::parse(r->body);
    EXPECT_EQ(err.at("code"), c.code) << r->body;
    // Clients can rely on all four fields being present whichever layer found the error.
    EXPECT_TRUE(err.contains("message") && err.contains("details") && err.contains("hint")) << r->body;
  }
  // Still the seeded four: a refused array leaves none of its rows behind, not even the valid
  // ones.
  EXPECT_EQ(count_rows(url_, "rs_items"), 4);
  auto dup = client_->Post("/rest/v1/rs_items", auth(), R"({"name":"dup","day":"2024-03-01"})", "application/json");
  // PostgreSQL derives this name from the table, the column and the suffix key, so renaming
  // rs_items or day changes the expected text.
  EXPECT_EQ(Json::parse(dup->body).at("message"), "duplicate key value violates unique constraint \"rs_items_day_key\"");
}

TEST_F(RestServerTest, UpsertOnConflict) {
  // on_conflict=day works through the UNIQUE constraint on that column. The first object meets
  // apple's 2024-03-01 and updates it, the second has a new day and is inserted, so the table
  // grows from four rows to five.
  auto merge = client_->Post("/rest/v1/rs_items?on_conflict=day",
                             auth({{"Prefer", "resolution=merge-duplicates,return=representation"}}),
                             R"([{"name":"apple v2","day":"2024-03-01","qty":30},{"name":"new","day":"2024-05-05","qty":5}])",
                             "application/json");
  ASSERT_TRUE(merge);
  EXPECT_EQ(merge->status, 201) << merge->body;
  EXPECT_EQ(Json::parse(merge->body).size(), 2u);
  EXPECT_EQ(query_value(url_, "SELECT name || ':' || qty FROM rs_items WHERE day = '2024-03-01'"), "apple v2:30");
  EXPECT_EQ(query_value(url_, "SELECT done::text FROM rs_items WHERE day = '2024-03-01'"), "true")
      << "columns not sent keep their values";
  EXPECT_EQ(count_rows(url_, "rs_items"), 5);

  auto ignore = client_->Post("/rest/v1/rs_items?on_conflict=day", auth({{"Prefer", "resolution=ignore-duplicates"}}),
                              R"({"name":"ignored","day":"2024-03-01"})", "application/json");
  ASSERT_TRUE(ignore);
  EXPECT_EQ(ignore->status, 201);
  // The reply is 201 even though nothing was written, so the database has to show that the row was
  // skipped.
  EXPECT_EQ(count_rows(url_, "rs_items", "name = $1", {std::string("ignored")}), 0);
}

TEST_F(RestServerTest, PatchAndDeleteByFilter) {
  // Both filters must hold. Banana and cherry are not done, but only cherry has a NULL qty, so
  // Banana keeps its 1.
  auto patch = client_->Patch("/rest/v1/rs_items?done=eq.false&qty=is.null", auth(), R"({"qty":11,"done":true})",
                              "application/json");
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->status, 204);
  EXPECT_EQ(patch->body, "");
  EXPECT_EQ(query_value(url_, "SELECT qty || ',' || done FROM rs_items WHERE name = 'cherry'"), "11,true");
  EXPECT_EQ(query_value(url_, "SELECT qty::text FROM rs_items WHERE name = 'Banana'"), "1");

  auto rep = client_->Patch("/rest/v1/rs_items?name=eq.Banana&select=name,qty", auth({{"Prefer", "return=representation"}}),
                            R"({"qty":2})", "application/json");
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->status, 200);
  EXPECT_EQ(rep->body, R"([{"name":"Banana","qty":2}])");

  // An update that matches no row is a success with an empty array, unlike the single-object form,
  // where zero rows is an error.
  auto none = client_->Patch("/rest/v1/rs_items?name=eq.nothing", auth({{"Prefer", "return=representation"}}),
                             R"({"qty":2})", "application/json");
  EXPECT_EQ(none->body, "[]");
  // An update takes one object; an array is refused even when it holds a single element.
  auto bad = client_->Patch("/rest/v1/rs_items?name=eq.Banana", auth(), R"([{"qty":2}])", "application/json");
  EXPECT_EQ(bad->status, 400);

  auto del = client_->Delete("/rest/v1/rs_items?data->>level=eq.high", auth());
  ASSERT_TRUE(del);
  EXPECT_EQ(del->status, 204);
  EXPECT_EQ(count_rows(url_, "rs_items", "name = 'apple'"), 0);
  // By now cherry has 11, date fruit 7 and Banana 2, and apple is gone, so qty=gte.7 removes two
  // rows and leaves Banana.
  auto del_rep = client_->Delete("/rest/v1/rs_items?qty=gte.7&select=name", auth({{"Prefer", "return=representation"}}));
  EXPECT_EQ(del_rep->status, 200);
  auto deleted = names(del_rep->body);
  // The request gives no order for the deleted rows, so they are sorted before the comparison.
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<std::string>{"cherry", "date fruit"}));  // cherry got 11 above
  EXPECT_EQ(count_rows(url_, "rs_items"), 1);
}

TEST_F(RestServerTest, WrongKeyIsRefusedAndChangesNothing) {
  httplib::Headers wrong = {{"apikey", "nope"}, {"Authorization", "Bearer nope"}};
  // This delete has no filter. If it got through it would empty the table, which makes the final
  // count of four a strict check that refusal comes before any change.
  auto r = client_->Delete("/rest/v1/rs_items", wrong);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(Json::parse(r->body).at("message"), "Invalid API key");
  auto missing = client_->Get("/rest/v1/rs_items");
  EXPECT_EQ(missing->status, 401);
  // A correct apikey does not make up for a wrong bearer token.
  auto bearer = client_->Delete("/rest/v1/rs_items", httplib::Headers{{"apikey", kServerKey}, {"Authorization", "Bearer x"}});
  EXPECT_EQ(bearer->status, 401);
  EXPECT_EQ(count_rows(url_, "rs_items"), 4);
}

TEST_F(RestServerTest, BadRequestsAnswerErrorBodies) {
  // The PGRST100 cases cannot be read as a query: an unknown operator, a value with no operator, a
  // word that is cannot test for, a limit that is not a number, and an or list without
  // parentheses. The 42703 cases read well but name a column the table does not have, and 22P02 is
  // a value that does not fit the column's type.
  struct Case {
    std::string target;
    int status;
    std::string code;
  } cases[] = {
      {"/rest/v1/rs_items?qty=between.1", 400, "PGRST100"},
      {"/rest/v1/rs_items?qty=5", 400, "PGRST100"},
      {"/rest/v1/rs_items?qty=is.maybe", 400, "PGRST100"},
      {"/rest/v1/rs_items?id=eq.not-a-uuid", 400, "22P02"},
      {"/rest/v1/rs_items?nope=eq.1", 400, "42703"},
      {"/rest/v1/rs_items?select=na\"me", 400, "42703"},
      {"/rest/v1/rs_items?order=nope.desc", 400, "42703"},
      {"/rest/v1/rs_items?limit=x", 400, "PGRST100"},
      {"/rest/v1/rs_items?or=name.eq.a", 400, "PGRST100"},
      {"/rest/v1/missing", 404, "PGRST205"},
      // Names that are not UTF-8 are refused before they reach the database, and
      // the answer is still JSON (they once made the server throw). The last is
      // fuzz_rest_query's input.
      {"/rest/v1/rs_items?na%FFme=eq.1", 400, "22021"},
      {"/rest/v1/rs_items?select=na%FFme", 400, "22021"},
      {"/rest/v1/rs_items?an%FF%FF%FF%FF%FF%FF%FF%00,null,data-%3Ea-%3E%3Eb.eq.1)&select=*,alias:name", 400, "22021"},
  };
  for (const auto& c : cases) {
    auto r = get(c.target);
    ASSERT_TRUE(r) << c.target;
    EXPECT_EQ(r->status, c.status) << c.target << ": " << r->body;
    EXPECT_EQ(Json::parse(r->body).at("code"), c.code) << c.target << ": " << r->body;
  }
}

TEST_F(RestServerTest, ObjectStorageUploadPublicUrlDelete) {
  // The explicit length is needed because the data holds a zero byte after its first eight bytes;
  // building the string from the literal alone would stop there. The 11 is checked again against
  // the stored content.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
  auto up = client_->Post("/storage/v1/object/visualizations/sky%20blue.png", auth(), png, "image/png");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->status, 200) << up->body;
  // The key in the reply is the decoded name, with a real space where the URL had %20.
  EXPECT_EQ(up->body, R"({"Key":"visualizations/sky blue.png"})");
  EXPECT_EQ(query_value(url_, "SELECT length(content)::text FROM storage.objects WHERE name = 'sky blue.png'"), "11");

  // This client sends no key. It can read through the public path but not through the plain object
  // path, as the checks below show.
  httplib::Client anon("127.0.0.1", server_->port());
  auto pub = anon.Get("/storage/v1/object/public/visualizations/sky%20blue.png");
  ASSERT_TRUE(pub);
  EXPECT_EQ(pub->status, 200);
  EXPECT_EQ(pub->body, png);
  EXPECT_EQ(pub->get_header_value("Content-Type"), "image/png");

  // Uploading to an existing name is a conflict unless x-upsert is true, in which case the new
  // content replaces the old.
  auto again = client_->Post("/storage/v1/object/visualizations/sky%20blue.png", auth(), "x", "image/png");
  EXPECT_EQ(again->status, 409);
  EXPECT_EQ(Json::parse(again->body).at("error"), "Duplicate");
  auto upsert = client_->Post("/storage/v1/object/visualizations/sky%20blue.png", auth({{"x-upsert", "true"}}), "x",
                              "image/png");
  EXPECT_EQ(upsert->status, 200);
  EXPECT_EQ(anon.Get("/storage/v1/object/public/visualizations/sky%20blue.png")->body, "x");

  EXPECT_EQ(anon.Delete("/storage/v1/object/visualizations/sky%20blue.png")->status, 401);
  EXPECT_EQ(anon.Get("/storage/v1/object/visualizations/sky%20blue.png")->status, 401);
  EXPECT_EQ(get("/storage/v1/object/visualizations/sky%20blue.png")->body, "x");
  auto del = client_->Delete("/storage/v1/object/visualizations/sky%20blue.png", auth());
  EXPECT_EQ(del->status, 200);
  EXPECT_EQ(anon.Get("/storage/v1/object/public/visualizations/sky%20blue.png")->status, 404);
  EXPECT_EQ(client_->Delete("/storage/v1/object/visualizations/sky%20blue.png", auth())->status, 404);
  // The escaped slashes decode to ../../etc, so the name is judged after decoding.
  EXPECT_EQ(client_->Post("/storage/v1/object/visualizations/..%2F..%2Fetc", auth(), "x", "text/plain")->status, 400);
}

TEST_F(RestServerTest, ExactCountInContentRange) {
  const httplib::Headers count = {{"Prefer", "count=exact"}};
  struct Case {
    std::string target, range;
    int status;
    std::string content_range;
  } cases[] = {
      {"/rest/v1/rs_items?select=name&order=name", "0-1", 206, "0-1/4"},
      {"/rest/v1/rs_items?select=name&order=name", "", 200, "0-3/4"},
      {"/rest/v1/rs_items?select=name&order=name&limit=1&offset=3", "", 206, "3-3/4"},
      {"/rest/v1/rs_items?select=name&done=eq.true", "", 200, "0-1/2"},
      {"/rest/v1/rs_items?select=name&name=eq.none", "", 200, "*/0"},
      {"/rest/v1/rs_items?select=name&order=name", "4-9", 206, "*/4"},
      {"/rest/v1/rs_items?select=name&order=name", "10-19", 416, "*/4"},
  };
  for (const auto& c : cases) {
    httplib::Headers h = count;
    // An empty range in a case means that no Range header is sent.
    if (!c.range.empty()) h.emplace("Range", c.range);
    auto r = get(c.target, h);
    ASSERT_TRUE(r) << c.target;
    EXPECT_EQ(r->status, c.status) << c.target << " " << c.range << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Content-Range"), c.content_range) << c.target << " " << c.range;
    // HEAD must report the same range and total as GET while sending no body, so a client can
    // count rows without fetching them.
    auto head = client_->Head(c.target, auth(h));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Range"), c.content_range) << "HEAD " << c.target;
    EXPECT_EQ(head->body, "");
  }
  EXPECT_EQ(get("/rest/v1/rs_items?select=name", {{"Range", "0-1"}})->get_header_value("Content-Range"), "0-1/*")
      << "no count asked for";
}

TEST_F(RestServerTest, SingleObjectOnInsertAndUpdateRollsBackOnManyRows) {
  const httplib::Headers object = {{"Accept", "application/vnd.pgrst.object+json"},
                                   {"Prefer", "return=representation"}};
  auto one = client_->Post("/rest/v1/rs_items?select=name,qty", auth(object), R"({"name":"fig","qty":2})",
                           "application/json");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->status, 201);
  EXPECT_EQ(one->body, R"({"name":"fig","qty":2})");
  auto two = client_->Post("/rest/v1/rs_items", auth(object), R"([{"name":"x1"},{"name":"x2"}])", "application/json");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->status, 406);
  EXPECT_EQ(Json::parse(two->body).at("code"), "PGRST116");
  EXPECT_EQ(Json::parse(two->body).at("details"), "The result contains 2 rows");
  // The number of rows is known once the insert has run, so the 406 has to undo it. A reply code
  // alone would not show that.
  EXPECT_EQ(count_rows(url_, "rs_items", "name LIKE 'x%'"), 0) << "rolled back";

  auto upd = client_->Patch("/rest/v1/rs_items?name=eq.apple&select=qty", auth(object), R"({"qty":9})",
                            "application/json");
  EXPECT_EQ(upd->status, 200);
  EXPECT_EQ(upd->body, R"({"qty":9})");
  // Banana and cherry are both not done, so two rows match and neither may keep the 100.
  auto many = client_->Patch("/rest/v1/rs_items?done=eq.false", auth(object), R"({"qty":100})", "application/json");
  EXPECT_EQ(many->status, 406);
  EXPECT_EQ(count_rows(url_, "rs_items", "qty = 100"), 0) << "rolled back";
  auto none = client_->Delete("/rest/v1/rs_items?name=eq.nobody", auth(object));
  EXPECT_EQ(none->status, 406);
}

TEST_F(RestServerTest, MissingKeysTakeTheDefaultWhenAsked) {
  const std::string rows = R"([{"name":"m1"},{"name":"m2","done":true}])";
  // The columns parameter fixes the column list, so objects with different keys are accepted here.
  // The first row has no done, which becomes NULL and breaks the NOT NULL rule, so the request
  // fails as a whole.
  auto nulls = client_->Post("/rest/v1/rs_items?columns=name,done", auth(), rows, "application/json");
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->status, 400) << "a missing key is NULL by default: " << nulls->body;
  EXPECT_EQ(Json::parse(nulls->body).at("code"), "23502");

  // %22 decodes to a double quote, so column names may be quoted in the list. Neither object has
  // created_at, so naming it here makes both rows take that column's default too.
  auto defaults = client_->Post("/rest/v1/rs_items?columns=%22name%22,%22done%22,%22created_at%22&select=name,done",
                                auth({{"Prefer", "missing=default,return=representation"}}), rows, "application/json");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->status, 201) << defaults->body;
  EXPECT_EQ(Json::parse(defaults->body), Json::parse(R"([{"name":"m1","done":false},{"name":"m2","done":true}])"));
  EXPECT_EQ(query_value(url_, "SELECT created_at::text FROM rs_items WHERE name = 'm1'"), "2024-01-01 00:00:00+00");
}

TEST_F(RestServerTest, InComparesByTheColumnType) {
  // The listed values are compared as the column's type and not as text: 2024-01-01T00:00:00Z
  // matches all four rows although PostgreSQL prints that time differently. List items may be
  // quoted, and a JSON path taken with ->> compares as text.
  struct Case {
    std::string query;
    std::vector<std::string> names;
  } cases[] = {
      {"select=name&created_at=in.(2024-01-01T00:00:00Z)&order=name", {"Banana", "apple", "cherry", "date fruit"}},
      {"select=name&created_at=eq.2024-01-01T00:00:00Z&qty=in.(3,7)&order=name", {"apple", "date fruit"}},
      {"select=name&day=in.(2024-03-01,\"2024-03-03\")&order=name", {"apple", "cherry"}},
      {"select=name&data->>level=in.(low,none)", {"Banana"}},
  };
  for (const auto& c : cases) {
    auto r = get("/rest/v1/rs_items?" + c.query);
    ASSERT_TRUE(r) << c.query;
    ASSERT_EQ(r->status, 200) << c.query << ": " << r->body;
    EXPECT_EQ(names(r->body), c.names) << c.query;
  }
}

TEST_F(RestServerTest, NulAndInvalidUtf8AreBadRequests) {
  // PostgreSQL text cannot hold a zero byte, FF occurs nowhere in UTF-8, and C3 needs a
  // continuation byte where an m follows. They are tried in values, inside an or group, and as
  // filter, select and order names.
  for (const std::string target : {"/rest/v1/rs_items?name=eq.apple%00x", "/rest/v1/rs_items?or=(name.eq.a%00,qty.eq.1)",
                                   "/rest/v1/rs_items?na%FFme=eq.apple", "/rest/v1/rs_items?select=na%C3me",
                                   "/rest/v1/rs_items?order=%FF.asc"}) {
    auto r = get(target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(r->status, 400) << target << ": " << r->body;
    EXPECT_TRUE(Json::parse(r->body).contains("message")) << r->body;
  }
}

TEST_F(RestServerTest, StorageFormUploadsBulkRemoveAndBucketNames) {
  const std::string boundary = "----halvo7MA4YWxk";
  // Each part opens with two dashes and the boundary, and the last delimiter has two more dashes
  // at its end. The first part is a plain field; the second, with an empty name and a filename,
  // carries the file.
  const std::string form = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"\"; filename=\"a.txt\"\r\n"
                           "Content-Type: text/plain\r\n\r\nfile body\r\n--" +
                           boundary + "--\r\n";
  auto up = client_->Post("/storage/v1/object/docs/a.txt", auth(), form, "multipart/form-data; boundary=" + boundary);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->status, 200) << up->body;
  auto down = get("/storage/v1/object/docs/a.txt");
  EXPECT_EQ(down->body, "file body");
  // The stored type is that of the file part, not the multipart type of the request, and the body
  // is the part's content without the form around it.
  EXPECT_EQ(down->get_header_value("Content-Type"), "text/plain");
  EXPECT_EQ(client_->Post("/storage/v1/object/docs/b.txt", auth(), "b", "text/plain")->status, 200);
  // This form has a closing delimiter and no file part, so there is nothing to store.
  EXPECT_EQ(client_->Post("/storage/v1/object/docs/empty.txt", auth(), "--x--\r\n", "multipart/form-data; boundary=x")
                ->status,
            400);

  // Names that do not exist are left out of the reply without making it fail, so three names give
  // two entries.
  auto removed = client_->Delete("/storage/v1/object/docs", auth(), R"({"prefixes":["a.txt","b.txt","nope.txt"]})",
                                 "application/json");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 200) << removed->body;
  const Json list = Json::parse(removed->body);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("name"), "a.txt");
  EXPECT_EQ(list[1].at("name"), "b.txt");
  // Zero rows also shows that the refused empty.txt upload stored nothing.
  EXPECT_EQ(query_value(url_, "SELECT count(*)::text FROM storage.objects WHERE bucket_id = 'docs'"), "0");
  EXPECT_EQ(client_->Delete("/storage/v1/object/docs", auth(), R"({"prefix":"a"})", "application/json")->status, 400);

  // The bucket part is checked both as literal dots and after decoding, since %2E%2E is the same
  // two dots. The client sends these targets unchanged, so the server sees them as written.
  for (const std::string bad : {"/storage/v1/object/../x.txt", "/storage/v1/object/./x.txt", "/storage/v1/object/%2E%2E/x.txt",
                            "/storage/v1/object/%FF"}) {
    auto r = client_->Post(bad, auth(), "x", "text/plain");
    ASSERT_TRUE(r) << bad;
    EXPECT_EQ(r->status, 400) << bad;
  }
  EXPECT_EQ(client_->Delete("/storage/v1/object/..", auth(), R"({"prefixes":["x"]})", "application/json")->status, 400);
  EXPECT_EQ(query_value(url_, "SELECT count(*)::text FROM storage.objects WHERE bucket_id = 'docs'"), "0");
}

TEST_F(RestServerTest, RecordsRequestsAndInjectsFaults) {
  server_->clear_requests();
  get("/rest/v1/rs_items?select=name&qty=eq.3");
  // The fault is used up by one matching request: the next GET gets 503 and the one after it is
  // served normally.
  server_->fail({.method = "GET", .path_prefix = "/rest/v1/rs_items", .status = 503, .times = 1});
  auto failed = get("/rest/v1/rs_items");
  EXPECT_EQ(failed->status, 503);
  EXPECT_EQ(get("/rest/v1/rs_items")->status, 200);
  const auto seen = server_->requests();
  // One ordinary request, the injected failure and the retry. A faulted request is recorded too,
  // with the status it was given, and the query string is kept apart from the path.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/rest/v1/rs_items");
  EXPECT_EQ(seen[0].raw_query, "select=name&qty=eq.3");
  EXPECT_EQ(seen[0].header("apikey"), kServerKey);
  EXPECT_EQ(seen[0].status, 200);
  EXPECT_EQ(seen[1].status, 503);
}

}  // namespace
}  // namespace halvo::rest_server

namespace halvo::rest_server {
namespace {

// The rows' times come back in the zone of the database (or its role), with that zone's offset,
// as the hosted interface writes them; a filter's own offset still names the instant it says.
TEST(RestServerZones, TimesAreWrittenInTheDatabasesZone) {
  HALVO_REQUIRE_PG();
  // Kiritimati is 14 hours ahead of UTC, so 11:00 becomes 01:00 on the next day and the year
  // changes too. St John's is three and a half hours behind in winter, so 11:00 becomes 07:30,
  // which also covers an offset that is not in whole hours.
  const struct Case {
    std::string zone;
    std::vector<std::string> starts;  // of 2026-12-31 11:00 and 23:00 UTC, in order
  } cases[] = {
      {"UTC", {"2026-12-31T11:00:00+00:00", "2026-12-31T23:00:00+00:00"}},
      {"Pacific/Kiritimati", {"2027-01-01T01:00:00+14:00", "2027-01-01T13:00:00+14:00"}},
      {"America/St_Johns", {"2026-12-31T07:30:00-03:30", "2026-12-31T19:30:00-03:30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // Locals are destroyed in reverse order, so when an ASSERT leaves early the client and server
    // go before the database they use.
    halvo::test::ScratchDatabase database;
    // PostgreSQL applies a database's settings when a session opens, so the zone has to be in
    // place before the server starts.
    database.set("timezone", c.zone);
    exec_sql(database.url(), "INSERT INTO timehalvo (workspace, aspect, start_time) VALUES "
                             "('W', 'A', '2026-12-31 11:00:00+00'), ('W', 'A', '2026-12-31 23:00:00+00')");
    RestServer server(Options{.database_url = database.url(), .api_key = kServerKey});
    ASSERT_EQ(server.start(), "");
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10);
    client.set_url_encode(false);
    const httplib::Headers auth{{"apikey", kServerKey}, {"Authorization", std::string("Bearer ") + kServerKey}};
    // Both rows must come back with and without the filter. The first lies exactly on the
    // inclusive lower bound and the second is an hour before the upper one. In Kiritimati both
    // fall on 1 January local time, so reading the bounds as local time would lose them.
    for (const std::string filter : {"", "&start_time=gte.2026-12-31T11:00:00Z&start_time=lt.2027-01-01T00:00:00Z"}) {
      auto r = client.Get("/rest/v1/timehalvo?select=start_time&order=start_time.asc" + filter, auth);
      ASSERT_TRUE(r) << filter;
      ASSERT_EQ(r->status, 200) << filter << ": " << r->body;
      std::vector<std::string> starts;
      for (const auto& row : Json::parse(r->body)) starts.push_back(row.at("start_time").get<std::string>());
      EXPECT_EQ(starts, c.starts) << filter;
    }
    server.stop();
  }
}

TEST(RestServerProgram, ServesAsAChildProcess) {
  HALVO_REQUIRE_PG();
  // The program is a separate build target, so the test is skipped when there is no executable
  // file at that path.
  if (::access(halvo::test::LocalRestProcess::program().c_str(), X_OK) != 0) {
    GTEST_SKIP() << "not built: " << halvo::test::LocalRestProcess::program();
  }
  halvo::test::LocalRestProcess child(halvo::test::fresh_database_url(), "child-key");
  httplib::Client c("127.0.0.1", child.port());
  // Sending apikey without Authorization is enough to get past the key check: the reply is 404 for
  // the unknown table, not 401.
  auto r = c.Get("/rest/v1/pg_no_such_table", httplib::Headers{{"apikey", "child-key"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(c.Get("/rest/v1/x", httplib::Headers{{"apikey", "wrong"}})->status, 401);
  EXPECT_EQ(child.stop(), 0) << "a clean stop on SIGTERM";
}

}  // namespace
}  // namespace halvo::rest_server
