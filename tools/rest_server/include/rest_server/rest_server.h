#pragma once
// A loopback server that plays the hosted database's REST interface and its
// object storage on top of a PostgreSQL database of our own.
//
// REST (tables and views of schema public, /rest/v1/<table>):
//   GET|HEAD select=..., filters col=op.value (eq neq gt gte lt lte like ilike is in,
//           with not.; in compares by the column's type as eq does), or=(...)/and=(...)
//           groups, JSON paths col->key->>key, order=col.asc|desc[.nullsfirst|.nullslast],
//           limit, offset, Range header; Content-Range a-b/* or, with
//           Prefer count=exact, a-b/N (206 for a part of the rows, 416 past the end)
//   POST    one object or an array (bulk insert), columns=..., on_conflict=...,
//           Prefer resolution=merge-duplicates|ignore-duplicates, missing=default
//   PATCH   one object, filters as for GET
//   DELETE  filters as for GET
//   Prefer return=representation answers the rows; otherwise 201 / 204 empty.
//   Accept application/vnd.pgrst.object+json answers one object; any other
//   number of rows answers 406 (and a write is rolled back).
//   Errors answer a JSON body {"code","details","hint","message"} with the
//   status the hosted service gives (400, 401, 404, 406, 409, 416, ...); a NUL
//   byte or invalid UTF-8 in a filter or column name is a 400.
// Storage (rows of storage.objects, created on start):
//   POST|PUT /storage/v1/object/<bucket>/<name>     upload (POST refuses an existing name
//            unless x-upsert: true); a multipart/form-data body stores its file part
//   GET|HEAD /storage/v1/object/<bucket>/<name>     download (key required)
//   GET      /storage/v1/object/public/<bucket>/<name>  public download
//   DELETE   /storage/v1/object/<bucket>/<name>
//   DELETE   /storage/v1/object/<bucket> with {"prefixes":[names...]}: the removed objects
//   Bucket names "." and ".." and names with "." or ".." segments are refused.
// Every request except public downloads must carry `apikey: <key>`; an
// `Authorization` header, when sent, must be "Bearer <key>". Both are checked
// before a request body is read. Request bodies are read through the JSON
// layer (nesting limit). Values reach SQL only as bound parameters; names only
// after checking them against the catalog.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rest_server/http_core.h"

namespace halvo::rest_server {

struct Options {
  std::string database_url;  // libpq URL of the database to serve
  std::string api_key;
  std::string host = "127.0.0.1";
  int port = 0;  // 0: a free port
  std::size_t max_connections = 8;  // to the database
  HttpLimits limits;                // of the HTTP side
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string raw_query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int status = 0;  // what the server answered
  std::string header(const std::string& name) const;  // first value, case-insensitive; "" when absent
};

// An answer given instead of the real one while it lasts (for tests).
struct Fault {
  std::string method;       // empty: any
  std::string path_prefix;  // empty: any
  int status = 500;
  std::string body = R"({"code":"XX000","details":null,"hint":null,"message":"injected failure"})";
  std::chrono::milliseconds delay{0};
  int times = -1;  // -1: until clear_faults()
};

class RestServer {
 public:
  explicit RestServer(Options options);
  ~RestServer();
  RestServer(const RestServer&) = delete;
  RestServer& operator=(const RestServer&) = delete;

  // Connects to the database, prepares storage and starts listening. Returns
  // an empty text on success, else the reason.
  std::string start();
  void stop();

  int port() const;
  std::string base_url() const;  // "http://127.0.0.1:<port>": the SUPABASE_URL to use
  const std::string& api_key() const;

  std::vector<RecordedRequest> requests() const;
  void clear_requests();
  // Connections accepted since start() (kept-alive ones count once).
  std::size_t connections_accepted() const;
  void fail(Fault fault);
  void clear_faults();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvo::rest_server
