/*
 * Tests the REST client at three depths: the requests it builds without sending them, the way
 * answers and refused connections turn into results, and full round trips through a local REST
 * server backed by PostgreSQL. A request is a plain value: a test builds it from the client, may
 * add headers or replace its URL and body, and then hands it to send or send_checked. The
 * round-trip fixture starts the server, creates the table and then makes the client, which needs
 * the server's address and key. Several checks read the table directly, so a wrong answer cannot
 * hide a wrong write.
 */
#include "shared/rest/rest_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/json/value.h"
#include "testkit/http_server.h"
#include "testkit/local_rest.h"
#include "testkit/pg.h"
#include "testkit/result_matchers.h"

namespace halvo::rest {
namespace {

using halvo::test::count_rows;
using halvo::test::exec_sql;
using Json = json::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(RestClient, AuthenticationHeadersComeFirstAndPathsJoinAsGiven) {
  // The base ends in a slash and the path begins with one, so a join that tidied either side would
  // show up as a single slash in the URL.
  RestClient c("http://h:1/", "k3y", http::default_client());
  auto r = c.post("/rest/v1/t?select=*", "{}");
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.url, "http://h:1//rest/v1/t?select=*") << "no slash added or removed";
  // An ASSERT, because the lines below index the headers and would read past the end of a shorter
  // list.
  ASSERT_EQ(r.headers.size(), 3u);
  EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"apikey", "k3y"}));
  EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>{"Authorization", "Bearer k3y"}));
  EXPECT_EQ(r.headers[2], (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
  EXPECT_EQ(storage_base("http://h/rest/v1"), "http://h");
  EXPECT_EQ(storage_base("http://h/x"), "http://h/x");
  // The two encoders differ on the space: a plus sign means a space only in a query, so a path
  // needs %20. The é is two UTF-8 bytes, hence %C3%A9. Both escape the slash, which keeps "../"
  // inside one path segment.
  EXPECT_EQ(query_value("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(path_segment("../sky blue.png"), "..%2Fsky%20blue.png");
}

TEST(RestClient, ErrorTextCarriesStatusReasonAndBody) {
  halvo::test::HttpServer server;
  server.on("GET", "/rest/v1/t", 409, R"({"code":"23505"})");
  // 299 has no registered reason phrase, so success has to follow from the number's range and not
  // from a list of known codes.
  server.on("GET", "/rest/v1/odd", 299, "odd");
  RestClient c(server.base_url() + "/rest/v1", "k", http::default_client());
  auto r = c.send_checked(c.get("/t"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), R"(Supabase error 409 Conflict: {"code":"23505"})");
  auto odd = c.send_checked(c.get("/odd"));
  EXPECT_TRUE(odd) << "any 2xx is success";
  // send leaves the status to the caller: the same 409 that send_checked turned into an error is a
  // result here.
  auto raw = c.send(c.get("/t"));
  ASSERT_THAT(raw, IsOk());
  EXPECT_EQ(raw->status, 409);

  RestClient refused(halvo::test::HttpServer::refused_base_url(), "k", http::default_client());
  auto down = refused.send_checked(refused.get("/rest/v1/t"));
  ASSERT_FALSE(down);
  EXPECT_THAT(down, HasError(HasSubstr("error sending request for url")));
}

// The client and the local server together, checked against the rows in PostgreSQL.
class RestRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_PG();
    rest_ = std::make_unique<halvo::test::LocalRest>();
    // Drops the table an earlier test may have left, so that the row counts below start from zero.
    exec_sql(rest_->database_url(), R"sql(
      DROP TABLE IF EXISTS rc_sessions;
      CREATE TABLE rc_sessions (id text PRIMARY KEY, workspace text NOT NULL, start_time timestamptz NOT NULL,
                                end_time timestamptz, notes text);
    )sql");
    client_ = std::make_unique<RestClient>(rest_->base_url() + "/rest/v1", rest_->api_key(), http::default_client());
  }
  // Declared before client_ and so destroyed after it: the server outlives the client that points
  // at it.
  std::unique_ptr<halvo::test::LocalRest> rest_;
  std::unique_ptr<RestClient> client_;
};

// The steps build on each other: a and b are inserted, a is patched, c is added, and deleting
// workspace W leaves 2 + 1 - 2 = 1 row.
TEST_F(RestRoundTrip, InsertSelectPatchDelete) {
  auto ins = client_->post("/rc_sessions",
                           R"([{"id":"a","workspace":"W","start_time":"2024-03-01T08:00:00Z","end_time":null,"notes":null},
                               {"id":"b","workspace":"W","start_time":"2024-03-01T09:00:00Z","end_time":"2024-03-01T10:00:00Z","notes":"x"}])");
  ASSERT_TRUE(client_->send_checked(ins));
  EXPECT_EQ(count_rows(rest_->database_url(), "rc_sessions"), 2);

  auto open = client_->send_checked(client_->get("/rc_sessions?select=id&end_time=is.null&order=start_time.desc&limit=1"));
  ASSERT_THAT(open, IsOk());
  EXPECT_EQ(Json::parse(open->body), Json::parse(R"([{"id":"a"}])"));

  auto patch = client_->patch("/rc_sessions?id=eq." + query_value("a"), R"({"end_time":"2024-03-01T08:30:00Z"})");
  ASSERT_TRUE(client_->send_checked(patch));
  // Spelled with its namespace because the plain query_value above is the URL encoder. This one
  // runs SQL, and the +00 in its text form relies on a database session in UTC.
  EXPECT_EQ(halvo::test::query_value(rest_->database_url(), "SELECT end_time::text FROM rc_sessions WHERE id = 'a'"),
            "2024-03-01 08:30:00+00");

  auto rep = client_->post("/rc_sessions", R"({"id":"c","workspace":"V","start_time":"2024-03-02T08:00:00Z"})");
  rep.header("Prefer", "return=representation");
  auto stored = client_->send_checked(rep);
  ASSERT_THAT(stored, IsOk());
  EXPECT_EQ(stored->status, 201);
  EXPECT_EQ(Json::parse(stored->body).at(0).at("start_time"), "2024-03-02T08:00:00+00:00");

  // The id c is already stored, so the primary key refuses the row. Only the start of the error is
  // compared, which leaves the wording of the database's message free.
  auto dup = client_->send_checked(client_->post("/rc_sessions", R"({"id":"c","workspace":"V","start_time":"2024-03-02T08:00:00Z"})"));
  ASSERT_FALSE(dup);
  EXPECT_THAT(dup, HasError(StartsWith("Supabase error 409 Conflict: {\"code\":\"23505\"")));

  auto del = client_->del("/rc_sessions?workspace=eq.W");
  del.header("Prefer", "return=representation");
  auto gone = client_->send_checked(del);
  ASSERT_THAT(gone, IsOk());
  EXPECT_EQ(Json::parse(gone->body).size(), 2u);
  EXPECT_EQ(count_rows(rest_->database_url(), "rc_sessions"), 1);

  const auto seen = rest_->server().requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].header("apikey"), rest_->api_key());
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + rest_->api_key());
}

TEST_F(RestRoundTrip, WrongKeyIs401) {
  RestClient wrong(rest_->base_url() + "/rest/v1", "not-the-key", http::default_client());
  auto r = wrong.send_checked(wrong.get("/rc_sessions?select=*"));
  ASSERT_FALSE(r);
  EXPECT_THAT(r, HasError(StartsWith("Supabase error 401 Unauthorized: ")));
}

TEST_F(RestRoundTrip, StorageUploadAndPublicAddress) {
  const std::string base = storage_base(client_->base());
  // Built with an empty path and then given a whole URL, because storage sits beside /rest/v1 and
  // not under it.
  auto up = client_->request("POST", "");
  up.url = base + "/storage/v1/object/visualizations/" + path_segment("my pic.png");
  up.header("Content-Type", "image/png");
  // The length is given because the data holds a zero byte: 1 + 3 + 1 + 4 = 9 bytes, of which a
  // plain C string would keep the first four.
  up.body = std::string("\x89PNG\0data", 9);
  auto r = client_->send_checked(up);
  ASSERT_THAT(r, IsOk());
  // Sent without the client, so no key goes along: the public path has to serve the picture
  // without one.
  auto pub = halvo::http::send(halvo::http::Request::get(base + "/storage/v1/object/public/visualizations/" +
                                                          path_segment("my pic.png")));
  ASSERT_THAT(pub, IsOk());
  EXPECT_EQ(pub->status, 200);
  EXPECT_EQ(pub->body, std::string("\x89PNG\0data", 9));
}

}  // namespace
}  // namespace halvo::rest
