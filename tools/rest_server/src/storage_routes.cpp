#include <fmt/format.h>

#include "routes.h"
#include "storage_request.h"
#include "support/json/json.h"

#include <optional>

namespace halvo::rest_server {
namespace {

Answer storage_error(int status, const std::string& error, const std::string& message) {
  json::OrderedValue j;
  j["statusCode"] = std::to_string(status);
  j["error"] = error;
  j["message"] = message;
  Answer a;
  a.status = status;
  a.body = json::write(j);
  return a;
}

Answer not_found() { return storage_error(404, "not_found", "Object not found"); }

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

// DELETE /storage/v1/object/<bucket> with {"prefixes":[names...]}: removes
// those objects and answers them as a list (missing names are left out).
Answer remove_many(PgLink& db, const Exchange& ex, const std::string& bucket) {
  if (!valid_bucket(bucket)) return storage_error(400, "Invalid Key", "Invalid bucket name: " + bucket);
  auto body = json::parse(ex.body);
  if (!body || !body->is_object() || !body->contains("prefixes") || !(*body)["prefixes"].is_array()) {
    return storage_error(400, "Invalid Request", "body must have required property 'prefixes'");
  }
  std::vector<std::string> names;
  for (const auto& p : (*body)["prefixes"]) {
    if (!p.is_string()) return storage_error(400, "Invalid Request", "body/prefixes must be an array of texts");
    names.push_back(p.get<std::string>());
  }
  if (names.empty()) return storage_error(400, "Invalid Request", "body/prefixes must NOT have fewer than 1 items");
  auto r = db.run(
      "WITH _d AS (DELETE FROM storage.objects WHERE bucket_id = $1 AND name = ANY(SELECT json_array_elements_text($2::json)) "
      "RETURNING bucket_id, name, content_type, length(content) AS size, created_at, updated_at) "
      "SELECT coalesce(json_agg(json_build_object('name', name, 'bucket_id', bucket_id, 'created_at', created_at, "
      "'updated_at', updated_at, 'last_accessed_at', updated_at, 'metadata', json_build_object('mimetype', content_type, "
      "'size', size)) ORDER BY name), '[]'::json)::text FROM _d",
      {bucket, json::write(json::Value(names))});
  if (!r.ok()) return db_error(*r.error);
  Answer a;
  a.body = r.rows.empty() ? "[]" : r.rows[0][0].value_or("[]");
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
  if (rest.find('/') == std::string::npos && ex.method == "DELETE") return remove_many(db, ex, rest);
  if (!split_object(rest, bucket, name)) return storage_error(400, "Invalid Key", "Invalid key: " + rest);

  if (ex.method == "GET" || ex.method == "HEAD") return download(db, bucket, name);

  if (ex.method == "POST" || ex.method == "PUT") {
    std::string type = ex.header("Content-Type");
    std::string content = ex.body;
    if (lower(type).rfind("multipart/form-data", 0) == 0) {
      const std::string boundary = header_param(type, "boundary");
      auto file = boundary.empty() ? std::nullopt : form_file(ex.body, boundary);
      if (!file) return storage_error(400, "Invalid Request", "The form holds no file");
      content = std::move(file->content);
      type = file->content_type;
    }
    if (type.empty()) type = "application/octet-stream";
    const bool upsert = ex.method == "PUT" || iequals(ex.header("x-upsert"), "true");
    std::string sql =
        "INSERT INTO storage.objects (bucket_id, name, content, content_type) VALUES ($1, $2, $3, $4)";
    if (upsert) {
      sql += " ON CONFLICT (bucket_id, name) DO UPDATE SET content = EXCLUDED.content, "
             "content_type = EXCLUDED.content_type, updated_at = now()";
    }
    auto r = db.run(sql, {bucket, name, content, type}, {false, false, true, false});
    if (!r.ok()) {
      if (r.error->sqlstate == "23505") return storage_error(409, "Duplicate", "The resource already exists");
      return db_error(*r.error);
    }
    json::OrderedValue j;
    j["Key"] = bucket + "/" + name;
    Answer a;
    a.body = json::write(j);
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
