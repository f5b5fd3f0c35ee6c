#include <fmt/format.h>

#include "routes.h"
#include "support/json/json.h"

namespace halvo::rest_server {
namespace {

Answer storage_error(int status, const std::string& error, const std::string& message) {
  nlohmann::ordered_json j;
  j["statusCode"] = std::to_string(status);
  j["error"] = error;
  j["message"] = message;
  Answer a;
  a.status = status;
  a.body = halvo::json::write(j);  // the system writer: invalid UTF-8 in names never throws
  return a;
}

Answer not_found() { return storage_error(404, "not_found", "Object not found"); }

// "<bucket>/<name>" split at the first slash; both parts must be present and
// the name may not climb with "." or ".." segments.
bool split_object(const std::string& rest, std::string& bucket, std::string& name) {
  const auto slash = rest.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size()) return false;
  bucket = rest.substr(0, slash);
  name = rest.substr(slash + 1);
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto end = name.find('/', start);
    const std::string seg = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return name.find('\0') == std::string::npos;
}

Answer download(PgLink& db, const std::string& bucket, const std::string& name) {
  auto r = db.run("SELECT content, content_type FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                  {bucket, name}, {}, true);
  if (!r.ok()) return db_error(*r.error);
  if (r.rows.empty()) return not_found();
  Answer a;
  a.body = r.rows[0][0].value_or("");
  a.content_type = r.rows[0][1].value_or("application/octet-stream");
  return a;
}

}  // namespace

std::string prepare_storage(PgLink& db) {
  auto r = db.run(
      "DO $$ BEGIN "
      "PERFORM pg_advisory_xact_lock(7270431); "
      "CREATE SCHEMA IF NOT EXISTS storage; "
      "CREATE TABLE IF NOT EXISTS storage.objects ("
      "  bucket_id text NOT NULL, name text NOT NULL, content bytea NOT NULL, content_type text,"
      "  created_at timestamptz NOT NULL DEFAULT now(), updated_at timestamptz NOT NULL DEFAULT now(),"
      "  PRIMARY KEY (bucket_id, name)); "
      "END $$");
  return r.ok() ? std::string() : r.error->message;
}

Answer handle_storage(PgLink& db, const Exchange& ex, const std::string& rest) {
  std::string bucket, name;
  if (rest.rfind("public/", 0) == 0) {
    if (ex.method != "GET" && ex.method != "HEAD") return storage_error(405, "Method Not Allowed", "Method not allowed");
    if (!split_object(rest.substr(7), bucket, name)) return not_found();
    return download(db, bucket, name);
  }
  if (!split_object(rest, bucket, name)) return storage_error(400, "Invalid Key", "Invalid key: " + rest);

  if (ex.method == "GET" || ex.method == "HEAD") return download(db, bucket, name);

  if (ex.method == "POST" || ex.method == "PUT") {
    std::string type = ex.header("Content-Type");
    if (type.empty()) type = "application/octet-stream";
    const bool upsert = ex.method == "PUT" || iequals(ex.header("x-upsert"), "true");
    std::string sql =
        "INSERT INTO storage.objects (bucket_id, name, content, content_type) VALUES ($1, $2, $3, $4)";
    if (upsert) {
      sql += " ON CONFLICT (bucket_id, name) DO UPDATE SET content = EXCLUDED.content, "
             "content_type = EXCLUDED.content_type, updated_at = now()";
    }
    auto r = db.run(sql, {bucket, name, ex.body, type}, {false, false, true, false});
    if (!r.ok()) {
      if (r.error->sqlstate == "23505") return storage_error(409, "Duplicate", "The resource already exists");
      return db_error(*r.error);
    }
    nlohmann::ordered_json j;
    j["Key"] = bucket + "/" + name;
    Answer a;
    a.body = halvo::json::write(j);  // the system writer: invalid UTF-8 in names never throws
    return a;
  }

  if (ex.method == "DELETE") {
    auto r = db.run("DELETE FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucket, name});
    if (!r.ok()) return db_error(*r.error);
    if (r.affected == 0) return not_found();
    Answer a;
    a.body = R"({"message":"Successfully deleted"})";
    return a;
  }
  return storage_error(405, "Method Not Allowed", "Method not allowed");
}

}  // namespace halvo::rest_server
