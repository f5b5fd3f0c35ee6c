/*
 * Writes and deletes objects in the storage bucket and builds their URLs. The client handed in
 * points at the REST base, so each operation first derives one for the storage base, then sends a
 * path made by object_path; expect_success turns the answer into the returned status.
 */
#include "domains/productivity/lumen_day/backend/visualization_storage.h"

namespace halvo::lumen_day {
namespace {

// Needed because object_path already starts at /storage/v1; sent through the REST client itself,
// the path would land under /rest/v1.
rest::RestClient storage_client(const SupabaseClient& client) {
  return client.rest.at(rest::storage_base(client.rest.base()));
}

std::string object_path(std::string_view name) {
  return "/storage/v1/object/visualizations/" + rest::path_segment(name);
}

}  // namespace

std::string visualization_object_url(const SupabaseClient& client, std::string_view name) {
  return rest::storage_base(client.rest.base()) + object_path(name);
}

std::string visualization_public_url(const SupabaseClient& client, std::string_view name) {
  return rest::storage_base(client.rest.base()) + "/storage/v1/object/public/visualizations/" +
         rest::path_segment(name);
}

Status upload_visualization_file(const SupabaseClient& client, std::string_view name, std::string content,
                                 std::string_view mime_type) {
  auto storage = storage_client(client);
  auto request = storage.request("POST", object_path(name));
  request.header("Content-Type", std::string(mime_type));
  // Moved, so the file's bytes are not copied here.
  request.body = std::move(content);
  return expect_success(storage.send(request), "Failed to upload visualization: ");
}

Status delete_visualization_object(const SupabaseClient& client, std::string_view name) {
  auto storage = storage_client(client);
  return expect_success(storage.send(storage.del(object_path(name))), "Failed to delete visualization: ");
}

}  // namespace halvo::lumen_day
